// What every image of the cross build needs from the Microsoft runtime's static part besides
// start-up: the stack-buffer check that /GS compiles in, the indirect-call check that /guard:cf
// compiles in, the floating-point marker, the virtual table that every class's run-time type
// descriptor points at, and the image's load configuration, which tells the loader where the
// cookie, the exception-handler table and the guard tables are.
//
// Rule: every image carries the load configuration, on x86 and x64, with its cookie and guard
// fields. Without it the loader never gives the /GS cookie a random value, ignores a /guard:cf
// image's function table, and on x86 (where the linker then marks the image NO_SEH) refuses every
// exception handler in it: a C++ exception unwinding through our frames would end the process
// there (Wine checks none of this). x64 finds its handlers through the exception directory
// (.pdata), so its handler fields stay zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" {
// The cookie's value is the one that Windows' loader looks for: an image whose load configuration
// points at a cookie of this value gets a fresh, random cookie when it is loaded.
#if defined(_M_IX86)
uintptr_t __security_cookie = 0xBB40E64E;
#else
uintptr_t __security_cookie = 0x00002B992DDFA232;
#endif
void __fastcall __security_check_cookie(uintptr_t cookie);
int _fltused = 0;
extern const void* const type_info_vftable[1];

#if defined(_M_IX86)
// Made by the linker: the relative addresses of the image's registered exception handlers, and
// their number as the address of an absolute symbol.
extern const void* __safe_se_handler_table[];
extern const unsigned char __safe_se_handler_count;
#endif

// Made by the linker as well, zero unless the image is linked with /guard:cf: the table of the
// functions that an indirect call may reach, the tables of address-taken imports and of longjmp
// targets, their lengths, and the guard flags, each length and the flags as the address of an
// absolute symbol.
extern const void* __guard_fids_table[];
extern const unsigned char __guard_fids_count;
extern const void* __guard_iat_table[];
extern const unsigned char __guard_iat_count;
extern const void* __guard_longjmp_table[];
extern const unsigned char __guard_longjmp_count;
extern const unsigned char __guard_flags;

// What a /guard:cf image calls before (x86: check, the target in ecx) or instead of (x64:
// dispatch, the target in rax) each indirect call. Until the loader of a Windows that enforces
// the guard puts its own routines here, they let every call through, as on a Windows without it.
using GuardCheck = void(__fastcall*)(uintptr_t target);
void __fastcall quorlongcnn_guard_check_nop(uintptr_t target);
void quorlongcnn_guard_dispatch_nop();
}

// Nothing here calls through a type descriptor's table; it only has to exist.
extern "C" const void* const type_info_vftable[1] = {nullptr};

extern "C" void __fastcall __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) std::abort();
}

extern "C" void __fastcall quorlongcnn_guard_check_nop(uintptr_t) {}

// The loader writes the system's routines through these pointers, so they live where the
// Microsoft runtime keeps them: a read-only section of their own, which the loader alone unlocks.
#pragma section(".00cfg", read)
extern "C" __declspec(allocate(".00cfg"))
    GuardCheck __guard_check_icall_fptr = &quorlongcnn_guard_check_nop;

#if defined(_M_IX86)
// x86 only checks: its load configuration names no dispatch pointer.
#define QUORLONGCNN_GUARD_DISPATCH_POINTER nullptr
#else
// The dispatch routine is entered with the call's own arguments in place and the target in rax:
// it must jump there without touching either.
__asm__(
    ".text\n"
    ".globl quorlongcnn_guard_dispatch_nop\n"
    "quorlongcnn_guard_dispatch_nop:\n"
    "  jmp rax\n");
extern "C" __declspec(allocate(".00cfg")) void (*__guard_dispatch_icall_fptr)() =
    &quorlongcnn_guard_dispatch_nop;
#define QUORLONGCNN_GUARD_DISPATCH_POINTER &__guard_dispatch_icall_fptr
#endif

namespace {

// The load configuration as far as the guard fields that the loader of every Windows that has the
// guard reads. Fields not set below stay zero (the system's defaults). Pointer-sized fields are
// 4 bytes on x86 and 8 on x64, where the heap flags and affinity mask also swap places.
struct LoadConfiguration {
  uint32_t size;
  uint32_t time_date_stamp;
  uint16_t major_version;
  uint16_t minor_version;
  uint32_t global_flags_clear;
  uint32_t global_flags_set;
  uint32_t critical_section_default_timeout;
  uintptr_t de_commit_free_block_threshold;
  uintptr_t de_commit_total_free_threshold;
  uintptr_t lock_prefix_table;
  uintptr_t maximum_allocation_size;
  uintptr_t virtual_memory_threshold;
#if defined(_M_IX86)
  uint32_t process_heap_flags;
  uintptr_t process_affinity_mask;
#else
  uintptr_t process_affinity_mask;
  uint32_t process_heap_flags;
#endif
  uint16_t csd_version;
  uint16_t dependent_load_flags;
  uintptr_t edit_list;
  const uintptr_t* security_cookie;
  const void* const* se_handler_table;
  const unsigned char* se_handler_count;
  const GuardCheck* guard_check_function;
  const void* guard_dispatch_function;
  const void* const* guard_function_table;
  const unsigned char* guard_function_count;
  // The guard flags come as the address of an absolute symbol, which only a pointer-sized field
  // takes in a constant initializer. On x64 the field also spans the code integrity's first two
  // fields (16 bits each), which stay zero: the flags' value is below 2^32.
  const unsigned char* guard_flags;
#if defined(_M_IX86)
  uint16_t code_integrity_flags;
  uint16_t code_integrity_catalog;
#endif
  uint32_t code_integrity_catalog_offset;
  uint32_t code_integrity_reserved;
  const void* const* guard_address_taken_iat_table;
  const unsigned char* guard_address_taken_iat_count;
  const void* const* guard_long_jump_target_table;
  const unsigned char* guard_long_jump_target_count;
};
#if defined(_M_IX86)
static_assert(offsetof(LoadConfiguration, security_cookie) == 0x3C, "x86 cookie field");
static_assert(offsetof(LoadConfiguration, guard_flags) == 0x58, "x86 guard flags field");
static_assert(sizeof(LoadConfiguration) == 0x78, "the x86 load configuration's layout");
#else
static_assert(offsetof(LoadConfiguration, security_cookie) == 0x58, "x64 cookie field");
static_assert(offsetof(LoadConfiguration, guard_flags) == 0x90, "x64 guard flags field");
static_assert(sizeof(LoadConfiguration) == 0xC0, "the x64 load configuration's layout");
#endif

}  // namespace

#if defined(_M_IX86)
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_type_info_vftable")
#define QUORLONGCNN_SAFE_SE_HANDLERS __safe_se_handler_table, &__safe_se_handler_count
#define QUORLONGCNN_CODE_INTEGRITY 0, 0, 0, 0
#else
#pragma comment(linker, "/alternatename:??_7type_info@@6B@=type_info_vftable")
#define QUORLONGCNN_SAFE_SE_HANDLERS nullptr, nullptr
#define QUORLONGCNN_CODE_INTEGRITY 0, 0
#endif

// Found by the linker under this name, which it records in the image's load-configuration entry.
extern "C" const LoadConfiguration _load_config_used = {sizeof(LoadConfiguration),
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        0,
                                                        &__security_cookie,
                                                        QUORLONGCNN_SAFE_SE_HANDLERS,
                                                        &__guard_check_icall_fptr,
                                                        QUORLONGCNN_GUARD_DISPATCH_POINTER,
                                                        __guard_fids_table,
                                                        &__guard_fids_count,
                                                        &__guard_flags,
                                                        QUORLONGCNN_CODE_INTEGRITY,
                                                        __guard_iat_table,
                                                        &__guard_iat_count,
                                                        __guard_longjmp_table,
                                                        &__guard_longjmp_count};
