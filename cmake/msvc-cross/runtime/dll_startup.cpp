// The cross build's DLL entry point: static construction on load, then the DLL's own DllMain,
// and static destruction after DllMain has seen the unload.
#include "module_exit.h"

extern "C" {
int __stdcall DllMain(void* module, unsigned long reason, void* reserved);
int __stdcall _DllMainCRTStartup(void* module, unsigned long reason, void* reserved);
}

namespace {
constexpr unsigned long kProcessDetach = 0;
constexpr unsigned long kProcessAttach = 1;
}  // namespace

extern "C" int __stdcall _DllMainCRTStartup(void* module, unsigned long reason, void* reserved) {
  if (reason == kProcessAttach) StartModule();
  const int result = DllMain(module, reason, reserved);
  if (reason == kProcessDetach) FinishModule();
  return result;
}
