// The compiled parts of the C++ standard library that our modules reach, for the cross build,
// where libc++ brings headers only.
//
// Two kinds. The exception classes, std::uncaught_exception and std::mutex are small, and are
// defined here for real: allocation failures and Base's lock of its log output run on them. The
// streams, strings and locales behind Base's logging are far larger and are not written here: they
// are reached only when a log message is built, which the programs of the cross build rule out by
// raising the minimum log level first. Each of them resolves to one routine that reports the fact
// and aborts, so a run that reaches one fails loudly instead of passing on a stand-in.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <new>

extern "C" {
__declspec(dllimport) int __cdecl __uncaught_exceptions();
__declspec(dllimport) void __stdcall AcquireSRWLockExclusive(void** lock);
__declspec(dllimport) void __stdcall ReleaseSRWLockExclusive(void** lock);
void __cdecl quorlongcnn_cross_unreached_library_part();
}

namespace std {

exception::~exception() noexcept = default;
const char* exception::what() const noexcept {
  return "std::exception";
}

bad_alloc::bad_alloc() noexcept = default;
bad_alloc::~bad_alloc() noexcept = default;
const char* bad_alloc::what() const noexcept {
  return "std::bad_alloc";
}

bad_array_new_length::bad_array_new_length() noexcept = default;
bad_array_new_length::~bad_array_new_length() noexcept = default;
const char* bad_array_new_length::what() const noexcept {
  return "bad_array_new_length";
}

bool uncaught_exception() noexcept {
  return __uncaught_exceptions() > 0;
}

// On Windows threads a std::mutex is one SRWLOCK and nothing else.
static_assert(sizeof(mutex) == sizeof(void*), "std::mutex holds one SRWLOCK");
void mutex::lock() {
  AcquireSRWLockExclusive(reinterpret_cast<void**>(this));
}
void mutex::unlock() noexcept {
  ReleaseSRWLockExclusive(reinterpret_cast<void**>(this));
}

}  // namespace std

extern "C" void __cdecl quorlongcnn_cross_unreached_library_part() {
  std::fputs("cross build: a stand-in of the C++ library's streams or strings was reached\n",
             stderr);
  std::abort();
}

// The parts not written here, by their decorated names: std::logic_error and std::length_error
// (thrown by strings), std::basic_string<char>, std::ios_base, std::locale and the stream classes.
// The names differ by target: i386 decorates members as __thiscall (QAE) and prefixes C names
// with an underscore; x64 has one convention (QEAA) and plain C names.
#if defined(_M_IX86)
#define QUORLONGCNN_UNREACHED(name) \
  __pragma(comment(linker, "/alternatename:" name "=_quorlongcnn_cross_unreached_library_part"))
QUORLONGCNN_UNREACHED("??0logic_error@std@@QAE@ABV01@@Z")
QUORLONGCNN_UNREACHED("??0logic_error@std@@QAE@PBD@Z")
QUORLONGCNN_UNREACHED("??1length_error@std@@UAE@XZ")
QUORLONGCNN_UNREACHED("?what@logic_error@std@@UBEPBDXZ")
QUORLONGCNN_UNREACHED(
    "??1?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@QAE@XZ")
QUORLONGCNN_UNREACHED(
    "?__init@?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@AAEXID@Z")
QUORLONGCNN_UNREACHED(
    "?push_back@?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@QAEXD@Z")
QUORLONGCNN_UNREACHED(
    "?resize@?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@QAEXID@Z")
QUORLONGCNN_UNREACHED("??1ios_base@__1@std@@UAE@XZ")
QUORLONGCNN_UNREACHED("?init@ios_base@__1@std@@IAEXPAX@Z")
QUORLONGCNN_UNREACHED("?clear@ios_base@__1@std@@QAEXI@Z")
QUORLONGCNN_UNREACHED("?getloc@ios_base@__1@std@@QBE?AVlocale@23@XZ")
QUORLONGCNN_UNREACHED("?__set_badbit_and_consider_rethrow@ios_base@__1@std@@QAEXXZ")
QUORLONGCNN_UNREACHED("??1locale@__1@std@@QAE@XZ")
QUORLONGCNN_UNREACHED("?use_facet@locale@__1@std@@ABEPBVfacet@123@AAVid@123@@Z")
QUORLONGCNN_UNREACHED("?id@?$ctype@D@__1@std@@2V0locale@23@A")
QUORLONGCNN_UNREACHED("??1?$basic_ios@DU?$char_traits@D@__1@std@@@__1@std@@UAE@XZ")
QUORLONGCNN_UNREACHED("??1?$basic_ostream@DU?$char_traits@D@__1@std@@@__1@std@@UAE@XZ")
QUORLONGCNN_UNREACHED("?flush@?$basic_ostream@DU?$char_traits@D@__1@std@@@__1@std@@QAEAAV123@XZ")
QUORLONGCNN_UNREACHED("??0?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@IAE@XZ")
QUORLONGCNN_UNREACHED("??1?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@UAE@XZ")
QUORLONGCNN_UNREACHED(
    "?imbue@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEXABVlocale@23@@Z")
QUORLONGCNN_UNREACHED(
    "?setbuf@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEPAV123@PADH@Z")
QUORLONGCNN_UNREACHED("?showmanyc@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEHXZ")
QUORLONGCNN_UNREACHED("?sync@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEHXZ")
QUORLONGCNN_UNREACHED("?uflow@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEHXZ")
QUORLONGCNN_UNREACHED("?xsgetn@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEHPADH@Z")
QUORLONGCNN_UNREACHED("?xsputn@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MAEHPBDH@Z")
#else
#define QUORLONGCNN_UNREACHED(name) \
  __pragma(comment(linker, "/alternatename:" name "=quorlongcnn_cross_unreached_library_part"))
QUORLONGCNN_UNREACHED("??0logic_error@std@@QEAA@AEBV01@@Z")
QUORLONGCNN_UNREACHED("??0logic_error@std@@QEAA@PEBD@Z")
QUORLONGCNN_UNREACHED("??1length_error@std@@UEAA@XZ")
QUORLONGCNN_UNREACHED("?what@logic_error@std@@UEBAPEBDXZ")
QUORLONGCNN_UNREACHED(
    "??1?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@QEAA@XZ")
QUORLONGCNN_UNREACHED(
    "?__init@?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@AEAAX_KD@Z")
QUORLONGCNN_UNREACHED(
    "?push_back@?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@QEAAXD@Z")
QUORLONGCNN_UNREACHED(
    "?resize@?$basic_string@DU?$char_traits@D@__1@std@@V?$allocator@D@23@@__1@std@@QEAAX_KD@Z")
QUORLONGCNN_UNREACHED("??1ios_base@__1@std@@UEAA@XZ")
QUORLONGCNN_UNREACHED("?init@ios_base@__1@std@@IEAAXPEAX@Z")
QUORLONGCNN_UNREACHED("?clear@ios_base@__1@std@@QEAAXI@Z")
QUORLONGCNN_UNREACHED("?getloc@ios_base@__1@std@@QEBA?AVlocale@23@XZ")
QUORLONGCNN_UNREACHED("?__set_badbit_and_consider_rethrow@ios_base@__1@std@@QEAAXXZ")
QUORLONGCNN_UNREACHED("??1locale@__1@std@@QEAA@XZ")
QUORLONGCNN_UNREACHED("?use_facet@locale@__1@std@@AEBAPEBVfacet@123@AEAVid@123@@Z")
QUORLONGCNN_UNREACHED("?id@?$ctype@D@__1@std@@2V0locale@23@A")
QUORLONGCNN_UNREACHED("??1?$basic_ios@DU?$char_traits@D@__1@std@@@__1@std@@UEAA@XZ")
QUORLONGCNN_UNREACHED("??1?$basic_ostream@DU?$char_traits@D@__1@std@@@__1@std@@UEAA@XZ")
QUORLONGCNN_UNREACHED("?flush@?$basic_ostream@DU?$char_traits@D@__1@std@@@__1@std@@QEAAAEAV123@XZ")
QUORLONGCNN_UNREACHED("??0?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@IEAA@XZ")
QUORLONGCNN_UNREACHED("??1?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@UEAA@XZ")
QUORLONGCNN_UNREACHED(
    "?imbue@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAAXAEBVlocale@23@@Z")
QUORLONGCNN_UNREACHED(
    "?setbuf@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAAPEAV123@PEAD_J@Z")
QUORLONGCNN_UNREACHED("?showmanyc@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAA_JXZ")
QUORLONGCNN_UNREACHED("?sync@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAAHXZ")
QUORLONGCNN_UNREACHED("?uflow@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAAHXZ")
QUORLONGCNN_UNREACHED(
    "?xsgetn@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAA_JPEAD_J@Z")
QUORLONGCNN_UNREACHED(
    "?xsputn@?$basic_streambuf@DU?$char_traits@D@__1@std@@@__1@std@@MEAA_JPEBD_J@Z")
#endif
