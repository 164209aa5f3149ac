// wine_probe.exe, for the Wine tests:
//   wine_probe hold FILE reader|writer   holds FILE open as another program would (a viewer that
//                                        lets everyone read and write, or an editor that writes it
//                                        and lets others read), says "holding" and waits to be
//                                        ended (at most 5 minutes)
//   wine_probe version FILE              the version resource of FILE: its fixed version and its
//                                        strings, one "Name=value" a line
//   wine_probe manifest FILE             the application manifest compiled into FILE
//   wine_probe os-version                the Windows version this program (which has no manifest)
//                                        is told: "major.minor"
// Exit code 0, or 1 with the reason on standard error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD kHoldAtMostMs = 5 * 60 * 1000;

std::string Utf8(const wchar_t* text, int length = -1) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();  // the NUL
  return out;
}

int Fail(const char* what) {
  std::fprintf(stderr, "wine_probe: %s (error %lu)\n", what, GetLastError());
  return 1;
}

int Hold(const wchar_t* file, const std::wstring& as) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (as == L"reader") {
    handle = CreateFileW(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (as == L"writer") {
    handle = CreateFileW(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else {
    std::fprintf(stderr, "wine_probe: hold as reader or writer\n");
    return 1;
  }
  if (handle == INVALID_HANDLE_VALUE) return Fail("cannot open the file");
  std::printf("holding\n");
  std::fflush(stdout);
  Sleep(kHoldAtMostMs);
  CloseHandle(handle);
  return 0;
}

int Version(const wchar_t* file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file, &ignored);
  if (size == 0) return Fail("no version resource");
  std::vector<unsigned char> data(size);
  if (!GetFileVersionInfoW(file, 0, size, data.data())) return Fail("cannot read it");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      fixed == nullptr)
    return Fail("no fixed version");
  const auto dotted = [](DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
  };
  std::printf("fixed=%s\n", dotted(fixed->dwFileVersionMS, fixed->dwFileVersionLS).c_str());
  std::printf("fixed-product=%s\n",
              dotted(fixed->dwProductVersionMS, fixed->dwProductVersionLS).c_str());
  for (const wchar_t* name :
       {L"FileDescription", L"FileVersion", L"InternalName", L"LegalCopyright", L"OriginalFilename",
        L"ProductName", L"ProductVersion"}) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    wchar_t* value = nullptr;
    UINT units = 0;
    if (!VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &units) ||
        value == nullptr)
      continue;
    std::printf("%s=%s\n", Utf8(name).c_str(), Utf8(value).c_str());
  }
  return 0;
}

int Manifest(const wchar_t* file) {
  const HMODULE module = LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return Fail("cannot load the file");
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  if (found == nullptr) return Fail("no manifest");
  const HGLOBAL loaded = LoadResource(module, found);
  const DWORD size = SizeofResource(module, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return Fail("cannot load the manifest");
  std::fwrite(bytes, 1, size, stdout);
  FreeLibrary(module);
  return 0;
}

int OsVersion() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return Fail("no version");
  std::printf("%lu.%lu\n", info.dwMajorVersion, info.dwMinorVersion);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // What is printed reaches the test as it is, without text mode's CR.
  _setmode(_fileno(stdout), _O_BINARY);
  const std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"hold" && argc == 4) return Hold(argv[2], argv[3]);
  if (command == L"version" && argc == 3) return Version(argv[2]);
  if (command == L"manifest" && argc == 3) return Manifest(argv[2]);
  if (command == L"os-version" && argc == 2) return OsVersion();
  std::fprintf(stderr,
               "usage: wine_probe hold FILE reader|writer | version FILE | manifest FILE | "
               "os-version\n");
  return 1;
}
