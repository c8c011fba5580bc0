// The DLL's entry routine on Windows.
//
// Rule: it builds nothing and calls nothing of the module; loading the DLL leaves the service
// unbuilt until the first GetRemoteInstance. It only turns off the per-thread attach and detach
// notifications, which the module has no use for.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
  return TRUE;
}
