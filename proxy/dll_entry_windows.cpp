// The DLL's entry routine on Windows.
//
// Rule: it builds nothing and calls nothing of the module; loading the DLL leaves the service
// unbuilt until the first GetRemoteInstance. It only turns off the per-thread attach and detach
// notifications, which the module has no use for.
//
// The one system function it needs is declared here rather than taken from <windows.h>, whose
// declarations of the compiler's interlocked built-ins clash with clang's in the Microsoft ABI.
extern "C" {
__declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void* module);
int __stdcall DllMain(void* module, unsigned long reason, void* reserved);
}

namespace {
constexpr unsigned long kProcessAttach = 1;  // DLL_PROCESS_ATTACH
}  // namespace

extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* /*reserved*/) {
  if (reason == kProcessAttach) DisableThreadLibraryCalls(module);
  return 1;
}
