// Static construction and destruction for one module of the cross build, on the Universal C
// Runtime's table functions. The compiler files each dynamic initializer between the two markers
// below (sections .CRT$XCA..XCZ, sorted by name) and registers destructors through atexit.
#include "module_exit.h"

extern "C" {
using ModuleFunction = void(__cdecl*)();
struct OnExitTable {
  ModuleFunction* first;
  ModuleFunction* last;
  ModuleFunction* end;
};
__declspec(dllimport) void __cdecl _initterm(ModuleFunction* first, ModuleFunction* last);
__declspec(dllimport) int __cdecl _initialize_onexit_table(OnExitTable* table);
__declspec(dllimport) int __cdecl _register_onexit_function(OnExitTable* table,
                                                            int(__cdecl* function)());
__declspec(dllimport) int __cdecl _execute_onexit_table(OnExitTable* table);
int __cdecl atexit(ModuleFunction function);
}

#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)
__declspec(allocate(".CRT$XCA")) ModuleFunction first_initializer[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) ModuleFunction last_initializer[] = {nullptr};

namespace {
OnExitTable module_exit_table;
}  // namespace

extern "C" int __cdecl atexit(ModuleFunction function) {
  // The table calls each entry without arguments and ignores what it answers.
  return _register_onexit_function(&module_exit_table, reinterpret_cast<int(__cdecl*)()>(function));
}

void StartModule() {
  _initialize_onexit_table(&module_exit_table);
  _initterm(first_initializer, last_initializer);
}

void FinishModule() {
  _execute_onexit_table(&module_exit_table);
}
