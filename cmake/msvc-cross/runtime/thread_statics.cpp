// Thread-safe function-local statics and implicit thread-local storage for one module of the
// cross build, the two services of the Microsoft runtime's static part that the compiler relies
// on in the Microsoft ABI.
//
// A guarded static's guard starts at 0. The compiler calls _Init_thread_header when the guard is
// above the calling thread's epoch; -1 on return means this thread builds the object and then
// calls _Init_thread_footer (or _Init_thread_abort when the constructor throws). Every finished
// object takes a new epoch, so a thread that has seen an epoch skips the call for every object
// finished before it. One lock and one condition variable serve all guards of the module.
#include <climits>

extern "C" {
__declspec(dllimport) void __stdcall AcquireSRWLockExclusive(void** lock);
__declspec(dllimport) void __stdcall ReleaseSRWLockExclusive(void** lock);
__declspec(dllimport) int __stdcall SleepConditionVariableSRW(void** condition, void** lock,
                                                              unsigned long milliseconds,
                                                              unsigned long flags);
__declspec(dllimport) void __stdcall WakeAllConditionVariable(void** condition);

extern thread_local int _Init_thread_epoch;
void __cdecl _Init_thread_header(int* guard);
void __cdecl _Init_thread_footer(int* guard);
void __cdecl _Init_thread_abort(int* guard);
}

namespace {
constexpr int kUninitialized = 0;
constexpr int kBeingInitialized = -1;
constexpr int kEpochStart = INT_MIN;
constexpr unsigned long kWaitForever = 0xFFFFFFFF;  // INFINITE

void* guard_lock = nullptr;
void* guard_changed = nullptr;
int global_epoch = kEpochStart;
}  // namespace

extern "C" {
thread_local int _Init_thread_epoch = kEpochStart;

void __cdecl _Init_thread_header(int* guard) {
  AcquireSRWLockExclusive(&guard_lock);
  while (*guard == kBeingInitialized) {
    SleepConditionVariableSRW(&guard_changed, &guard_lock, kWaitForever, 0);
  }
  if (*guard == kUninitialized) {
    *guard = kBeingInitialized;
  } else {
    _Init_thread_epoch = global_epoch;
  }
  ReleaseSRWLockExclusive(&guard_lock);
}

void __cdecl _Init_thread_footer(int* guard) {
  AcquireSRWLockExclusive(&guard_lock);
  ++global_epoch;
  *guard = global_epoch;
  _Init_thread_epoch = global_epoch;
  ReleaseSRWLockExclusive(&guard_lock);
  WakeAllConditionVariable(&guard_changed);
}

void __cdecl _Init_thread_abort(int* guard) {
  AcquireSRWLockExclusive(&guard_lock);
  *guard = kUninitialized;
  ReleaseSRWLockExclusive(&guard_lock);
  WakeAllConditionVariable(&guard_changed);
}
}
