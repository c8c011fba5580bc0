// What every image of the cross build needs from the Microsoft runtime's static part besides
// start-up: the stack-buffer check that /GS compiles in, the floating-point marker, the virtual
// table that every class's run-time type descriptor points at, and the image's load
// configuration.
//
// Rule: every image carries the load configuration, pointing at the table of safe exception
// handlers that lld-link builds (/SAFESEH, on by default for x86). Without it the linker marks
// the image NO_SEH, and 32-bit Windows then refuses every exception handler in it: a C++
// exception unwinding through our frames would end the process there (Wine does not check).
#include <cstdint>
#include <cstdlib>

extern "C" {
// The cookie's value is the one that Windows' loader looks for: an image whose load configuration
// points at a cookie of this value gets a fresh, random cookie when it is loaded.
uintptr_t __security_cookie = 0xBB40E64E;
void __fastcall __security_check_cookie(uintptr_t cookie);
int _fltused = 0;
extern const void* const type_info_vftable[1];

// Made by the linker: the relative addresses of the image's registered exception handlers, and
// their number as the address of an absolute symbol.
extern const void* __safe_se_handler_table[];
extern const unsigned char __safe_se_handler_count;
}

// Nothing here calls through a type descriptor's table; it only has to exist.
extern "C" const void* const type_info_vftable[1] = {nullptr};

extern "C" void __fastcall __security_check_cookie(uintptr_t cookie) {
  if (cookie != __security_cookie) std::abort();
}

#pragma comment(linker, "/alternatename:??_7type_info@@6B@=_type_info_vftable")

namespace {

// The 32-bit load configuration as far as its exception-handler table: the part that the loader
// of every 32-bit Windows reads. The fields before the cookie stay zero (the system's defaults).
struct LoadConfiguration32 {
  uint32_t size;
  uint32_t time_date_stamp;
  uint16_t major_version;
  uint16_t minor_version;
  uint32_t global_flags_clear;
  uint32_t global_flags_set;
  uint32_t critical_section_default_timeout;
  uint32_t de_commit_free_block_threshold;
  uint32_t de_commit_total_free_threshold;
  uint32_t lock_prefix_table;
  uint32_t maximum_allocation_size;
  uint32_t virtual_memory_threshold;
  uint32_t process_heap_flags;
  uint32_t process_affinity_mask;
  uint16_t csd_version;
  uint16_t dependent_load_flags;
  uint32_t edit_list;
  const uintptr_t* security_cookie;
  const void* const* se_handler_table;
  const unsigned char* se_handler_count;
};
static_assert(sizeof(LoadConfiguration32) == 72, "the load configuration's fixed 32-bit layout");

}  // namespace

// Found by the linker under this name, which it records in the image's load-configuration entry.
extern "C" const LoadConfiguration32 _load_config_used = {sizeof(LoadConfiguration32),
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
                                                          __safe_se_handler_table,
                                                          &__safe_se_handler_count};
