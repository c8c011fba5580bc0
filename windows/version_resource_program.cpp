// Reads the version resource of each DLL named on the command line through the Windows version
// API (GetFileVersionInfoW, VerQueryValueW), as an installer or a crash reporter would, and
// compares it with what the sources say: the version, the product, the copyright line, and the
// file's own name.
//
//   version_resource_program VERSION COPYRIGHT DLL...
//
// Rule: built by both Windows flavours, so it uses the C runtime and the system only (the
// Visual C++ cross build has no compiled C++ library strings, nor system headers); the arguments
// are ASCII.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

// The version API of version.dll, declared as documented (DWORD is 32 bits, BOOL an int).
extern "C" {
__declspec(dllimport) unsigned long __stdcall GetFileVersionInfoSizeW(const wchar_t* file,
                                                                      unsigned long* handle);
__declspec(dllimport) int __stdcall GetFileVersionInfoW(const wchar_t* file, unsigned long handle,
                                                        unsigned long size, void* data);
__declspec(dllimport) int __stdcall VerQueryValueW(const void* block, const wchar_t* sub_block,
                                                   void** buffer, unsigned int* length);
}

namespace {

// The resource's fixed part (VS_FIXEDFILEINFO), and the values of it checked here.
struct FixedFileInfo {
  uint32_t signature;
  uint32_t structure_version;
  uint32_t file_version_high;
  uint32_t file_version_low;
  uint32_t product_version_high;
  uint32_t product_version_low;
  uint32_t flags_mask;
  uint32_t flags;
  uint32_t os;
  uint32_t type;
  uint32_t subtype;
  uint32_t date_high;
  uint32_t date_low;
};
constexpr uint32_t kFixedInfoSignature = 0xFEEF04BD;
constexpr uint32_t kTypeDll = 2;  // VFT_DLL

constexpr size_t kTextSize = 512;

int failures = 0;

void Fail(const char* dll, const char* what) {
  std::printf("%s: %s\n", dll, what);
  ++failures;
}

// ASCII into a wide string, as the API takes it.
void Widen(const char* text, wchar_t (&wide)[kTextSize]) {
  size_t i = 0;
  for (; text[i] != '\0' && i + 1 < kTextSize; ++i) wide[i] = static_cast<wchar_t>(text[i]);
  wide[i] = L'\0';
}

// The file's name without its folder: what OriginalFilename holds.
const char* FileName(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  return name;
}

// The string value NAME of the translation LANGUAGE (eight hex digits), or null.
const wchar_t* StringValue(const void* info, const wchar_t* language, const wchar_t* name) {
  wchar_t query[kTextSize] = L"\\StringFileInfo\\";
  std::wcscat(query, language);
  std::wcscat(query, L"\\");
  std::wcscat(query, name);
  void* value = nullptr;
  unsigned int length = 0;
  if (!VerQueryValueW(info, query, &value, &length) || length == 0) return nullptr;
  return static_cast<const wchar_t*>(value);
}

void ExpectString(const char* dll, const void* info, const wchar_t* language, const wchar_t* name,
                  const char* expected) {
  wchar_t wide[kTextSize];
  Widen(expected, wide);
  const wchar_t* value = StringValue(info, language, name);
  if (value == nullptr || std::wcscmp(value, wide) != 0) {
    std::printf("%s: %ls is '%ls', expected '%s'\n", dll, name, value ? value : L"(none)",
                expected);
    ++failures;
  }
}

void CheckDll(const char* path, const char* version, const char* copyright) {
  const char* dll = FileName(path);
  wchar_t wide_path[kTextSize];
  Widen(path, wide_path);
  unsigned long handle = 0;
  const unsigned long size = GetFileVersionInfoSizeW(wide_path, &handle);
  if (size == 0) return Fail(dll, "no version resource (GetFileVersionInfoSizeW)");
  void* info = std::malloc(size);
  if (info == nullptr || !GetFileVersionInfoW(wide_path, handle, size, info)) {
    std::free(info);
    return Fail(dll, "GetFileVersionInfoW failed");
  }

  unsigned major = 0, minor = 0, patch = 0;
  if (std::sscanf(version, "%u.%u.%u", &major, &minor, &patch) != 3) {
    std::free(info);
    return Fail(dll, "the expected version is not MAJOR.MINOR.PATCH");
  }
  const uint32_t version_high = (major << 16) | minor;
  const uint32_t version_low = patch << 16;
  void* fixed_value = nullptr;
  unsigned int length = 0;
  if (!VerQueryValueW(info, L"\\", &fixed_value, &length) || length < sizeof(FixedFileInfo)) {
    Fail(dll, "no fixed file information");
  } else {
    const auto* fixed = static_cast<const FixedFileInfo*>(fixed_value);
    if (fixed->signature != kFixedInfoSignature) Fail(dll, "fixed file information: bad signature");
    if (fixed->file_version_high != version_high || fixed->file_version_low != version_low) {
      std::printf("%s: file version %lu.%lu.%lu.%lu, expected %s.0\n", dll,
                  static_cast<unsigned long>(fixed->file_version_high >> 16),
                  static_cast<unsigned long>(fixed->file_version_high & 0xFFFF),
                  static_cast<unsigned long>(fixed->file_version_low >> 16),
                  static_cast<unsigned long>(fixed->file_version_low & 0xFFFF), version);
      ++failures;
    }
    if (fixed->product_version_high != version_high || fixed->product_version_low != version_low) {
      Fail(dll, "the fixed product version is not the expected version");
    }
    if (fixed->type != kTypeDll) Fail(dll, "the file type is not VFT_DLL");
  }

  // The strings are read in the resource's first translation, as Windows' own dialogs do.
  void* translation_value = nullptr;
  if (!VerQueryValueW(info, L"\\VarFileInfo\\Translation", &translation_value, &length) ||
      length < 2 * sizeof(uint16_t)) {
    std::free(info);
    return Fail(dll, "no translation");
  }
  const auto* translation = static_cast<const uint16_t*>(translation_value);
  char language_ascii[16];
  std::snprintf(language_ascii, sizeof language_ascii, "%04x%04x",
                static_cast<unsigned>(translation[0]), static_cast<unsigned>(translation[1]));
  wchar_t language[kTextSize];
  Widen(language_ascii, language);

  char internal_name[kTextSize];
  std::snprintf(internal_name, sizeof internal_name, "%s", dll);
  if (char* dot = std::strrchr(internal_name, '.')) *dot = '\0';
  ExpectString(dll, info, language, L"FileVersion", version);
  ExpectString(dll, info, language, L"ProductVersion", version);
  ExpectString(dll, info, language, L"ProductName", "QuorLongCnn");
  ExpectString(dll, info, language, L"OriginalFilename", dll);
  ExpectString(dll, info, language, L"InternalName", internal_name);
  ExpectString(dll, info, language, L"LegalCopyright", copyright);
  const wchar_t* description = StringValue(info, language, L"FileDescription");
  if (description == nullptr || description[0] == L'\0') Fail(dll, "no FileDescription");
  std::printf("%s: version %s, '%ls'\n", dll, version, description ? description : L"");
  std::free(info);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::printf("usage: version_resource_program VERSION COPYRIGHT DLL...\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) CheckDll(argv[i], argv[1], argv[2]);
  std::printf("%s: %d failures in %d DLLs\n", failures == 0 ? "PASSED" : "FAILED", failures,
              argc - 3);
  return failures == 0 ? 0 : 1;
}
