// The Visual C++ flavour's programs replace one of quorlongcnn.dll's imports for the length of a
// call, to make a callout fail or to watch it: a function that the module reaches only through
// its import table (the C runtime's malloc, a member of Base) is swapped in that table alone, and
// the rest of the process goes on calling the real one.
//
// Rule: a stand-in has the calling convention and the signature of the function it replaces,
// and is put back before anything else uses the module.
#ifndef WINDOWS_MSVC_MODULE_IMPORTS_H_
#define WINDOWS_MSVC_MODULE_IMPORTS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) int __stdcall VirtualProtect(void* address, std::size_t size,
                                                   unsigned long protection,
                                                   unsigned long* previous);
}

// The slot of quorlongcnn.dll's import address table through which it calls `function` of
// `dll`, found from the image's own headers; null when there is none.
inline void** ModuleImportSlot(const char* dll, const char* function) {
  const char* const base = static_cast<const char*>(GetModuleHandleA("quorlongcnn.dll"));
  if (base == nullptr) return nullptr;
  auto read = [base](uint32_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
  };
  const uint32_t nt_headers = read(0x3c);
  // PE signature, file header, then the import directory at 104 in the optional header.
  const uint32_t imports = read(nt_headers + 4 + 20 + 104);
  for (uint32_t entry = imports; read(entry + 12) != 0; entry += 20) {
    if (_stricmp(base + read(entry + 12), dll) != 0) continue;
    for (uint32_t name = read(entry), slot = read(entry + 16); read(name) != 0;
         name += 4, slot += 4) {
      const uint32_t by_name = read(name);
      if ((by_name & 0x80000000u) != 0) continue;  // imported by ordinal
      if (std::strcmp(base + by_name + 2, function) == 0) {
        return reinterpret_cast<void**>(const_cast<char*>(base + slot));
      }
    }
  }
  return nullptr;
}

// While it exists, the module's import slot holds `stand_in` in place of what it held.
class ImportStandIn {
 public:
  ImportStandIn(void** slot, void* stand_in) : slot_(slot) {
    if (slot_ == nullptr) return;
    original_ = *slot_;
    Store(stand_in);
  }
  ~ImportStandIn() {
    if (slot_ != nullptr) Store(original_);
  }
  ImportStandIn(const ImportStandIn&) = delete;
  ImportStandIn& operator=(const ImportStandIn&) = delete;

 private:
  void Store(void* function) {
    constexpr unsigned long kReadWrite = 0x04;
    unsigned long previous = 0;
    VirtualProtect(slot_, sizeof(*slot_), kReadWrite, &previous);
    *slot_ = function;
    VirtualProtect(slot_, sizeof(*slot_), previous, &previous);
  }
  void** slot_;
  void* original_ = nullptr;
};

// The code address of a member function (a __thiscall stand-in for a member of Base).
template <class Member>
void* CodeAddressOf(Member member) {
  static_assert(sizeof(member) == sizeof(void*), "a plain member pointer is its code address");
  void* address = nullptr;
  std::memcpy(&address, &member, sizeof(address));
  return address;
}

#endif  // WINDOWS_MSVC_MODULE_IMPORTS_H_
