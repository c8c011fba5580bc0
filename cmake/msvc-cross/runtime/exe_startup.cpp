// The cross build's program entry point: static construction, main with the command line's
// arguments, static destruction, then the C runtime's exit with main's status.
#include "module_exit.h"

extern "C" {
__declspec(dllimport) int __cdecl _configure_narrow_argv(int mode);
__declspec(dllimport) int* __cdecl __p___argc();
__declspec(dllimport) char*** __cdecl __p___argv();
__declspec(dllimport) __declspec(noreturn) void __cdecl exit(int status);
int __cdecl main(int argc, char** argv);
int __cdecl mainCRTStartup();
}

namespace {
constexpr int kArgumentsUnexpanded = 1;  // _crt_argv_unexpanded_arguments
}  // namespace

extern "C" int __cdecl mainCRTStartup() {
  StartModule();
  _configure_narrow_argv(kArgumentsUnexpanded);
  const int status = main(*__p___argc(), *__p___argv());
  FinishModule();
  exit(status);
}
