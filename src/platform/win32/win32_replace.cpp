// Replacing a file as a whole: the new bytes go to a file of their own beside it and take its name
// only once they are all on the disk.
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_text.h"

namespace dl::platform {

namespace {

// Where a replacement is written first: the name's own directory, so that the move stays on one
// volume and cannot be cut in two.
std::wstring DirectoryPartOf(const std::wstring& path) {
  const std::size_t end = path.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
}

// The file it replaces must be one we could write ourselves: opened as CreateExclusive opens it,
// without sharing, a file another program holds open is refused with a sharing violation, a
// read-only file with access denied, a device or a pipe by its type. It is closed again at once,
// since the move must be able to take its name.
std::uint32_t RefuseUnlessReplaceable(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 0;  // no file there: the creation will tell
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kErrorSymbolicLink;
  const HANDLE old = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (old == INVALID_HANDLE_VALUE) return GetLastError();
  std::uint32_t error = 0;
  switch (GetFileType(old)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_PIPE:
      error = kErrorFifo;
      break;
    case FILE_TYPE_CHAR:
      error = kErrorDevice;
      break;
    default:
      error = kErrorNotRegularFile;
      break;
  }
  CloseHandle(old);
  return error;
}

// The new file, under a name no file has yet.
HANDLE CreateReplacement(const std::wstring& directory, std::wstring& name, std::uint32_t& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = directory + L".replacing-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
           std::to_wstring(attempt) + L".tmp";
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

std::uint32_t WriteAll(HANDLE file, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes = bytes.subspan(written);
  }
  return 0;
}

}  // namespace

std::uint32_t Win32FileSystem::ReplaceWhole(const std::string& name,
                                            std::span<const std::uint8_t> bytes) {
  if (IsWin32DeviceName(name)) return kErrorDeviceName;
  const std::wstring path = FileCallPath(name);
  if (const std::uint32_t error = RefuseUnlessReplaceable(path); error != 0) return error;

  std::wstring replacement;
  std::uint32_t error = 0;
  const HANDLE file = CreateReplacement(DirectoryPartOf(path), replacement, error);
  if (file == INVALID_HANDLE_VALUE) return error;
  error = WriteAll(file, bytes);
  // On the disk before it takes the name: a system that stops right after the move must not
  // leave the name on a file the cache never wrote.
  if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
  if (!CloseHandle(file) && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExW(replacement.c_str(), path.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != 0) DeleteFileW(replacement.c_str());
  return error;
}

}  // namespace dl::platform
