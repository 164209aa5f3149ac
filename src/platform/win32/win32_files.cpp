#include <windows.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_text.h"

namespace dl::platform {

namespace {

// Closes the handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }
  HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

 private:
  HANDLE handle_;
};

// Only files on a disk are read or written: a name such as CON, NUL, COM1 (with any extension)
// or a pipe opens a device, and reading the console or a pipe could keep us waiting for ever.
std::uint32_t RefuseUnlessDiskFile(HANDLE handle) {
  switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
      return 0;
    case FILE_TYPE_PIPE:
      return kErrorFifo;
    case FILE_TYPE_CHAR:
      return kErrorDevice;
    default:
      return kErrorNotRegularFile;
  }
}

// Why `path` could not be opened: a folder in a file's place is refused by the system as "Access
// denied.", which would send the operator looking for rights; it is named for what it is.
std::uint32_t OpenFailure(const std::wstring& path) {
  const DWORD error = GetLastError();
  if (error != ERROR_ACCESS_DENIED) return error;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return kErrorDirectory;
  return error;
}

class Win32WritableFile final : public WritableFile {
 public:
  explicit Win32WritableFile(HANDLE handle) : handle_(handle) {}
  ~Win32WritableFile() override { CloseHandle(handle_); }
  Win32WritableFile(const Win32WritableFile&) = delete;
  Win32WritableFile& operator=(const Win32WritableFile&) = delete;

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
      bytes.remove_prefix(written);
    }
    return true;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::uint32_t Win32FileSystem::ReadWholeFile(const std::string& name, std::size_t limit,
                                             std::vector<std::uint8_t>& out) {
  out.clear();
  // Before anything is opened: CreateFileW on COM2 would take that serial port, on CON wait for
  // the console.
  if (IsWin32DeviceName(name)) return kErrorDeviceName;
  // Shared with readers: a LIF that an editor, a viewer or a virus scanner has open is read as on
  // any other system. Not with writers: nobody changes the file while we read it, and one that a
  // program holds open for writing fails with a sharing violation, whose text says so.
  const std::wstring path = FileCallPath(name);
  Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return OpenFailure(path);
  if (const std::uint32_t error = RefuseUnlessDiskFile(file.get()); error != 0) return error;

  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0)
    out.reserve(std::min(limit, static_cast<std::size_t>(size.QuadPart)));
  std::array<std::uint8_t, 65536> chunk{};
  while (out.size() < limit) {
    const DWORD want = static_cast<DWORD>(std::min(chunk.size(), limit - out.size()));
    DWORD got = 0;
    if (!ReadFile(file.get(), chunk.data(), want, &got, nullptr)) {
      const std::uint32_t error = GetLastError();
      out.clear();
      return error;
    }
    if (got == 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + got);
  }
  return 0;
}

std::unique_ptr<WritableFile> Win32FileSystem::CreateExclusive(const std::string& name,
                                                               std::uint32_t& error) {
  if (IsWin32DeviceName(name)) {
    error = kErrorDeviceName;
    return nullptr;
  }
  // A symbolic link, junction or other reparse point in the name's place is refused: writing
  // through it would empty whatever it leads to.
  const std::wstring path = FileCallPath(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = kErrorSymbolicLink;
    return nullptr;
  }
  // Created or opened, shared with readers alone: the operator may look into the log or the trace
  // while the run writes it, but a second creation while we hold it (another program, or this
  // one) fails with a sharing violation before anything is emptied, as does one while another
  // program writes the file. The reparse point itself is opened, never what it leads to, should
  // one have taken the name since the look above; the file is emptied only once it is known to be
  // ours and plain.
  Handle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                          nullptr));
  if (!file.valid()) {
    error = OpenFailure(path);
    return nullptr;
  }
  error = RefuseUnlessDiskFile(file.get());
  if (error != 0) return nullptr;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(file.get(), &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    error = kErrorSymbolicLink;
    return nullptr;
  }
  if (!SetEndOfFile(file.get())) {
    error = GetLastError();
    return nullptr;
  }
  return std::make_unique<Win32WritableFile>(file.release());
}

std::optional<FileIdentity> Win32FileSystem::IdentityOf(const std::string& name) {
  if (IsWin32DeviceName(name)) return std::nullopt;
  // Opened for its attributes only and sharing everything, so that a file another program holds
  // open can still be told apart; FILE_FLAG_BACKUP_SEMANTICS lets a directory be looked at too.
  Handle file(CreateFileW(FileCallPath(name).c_str(), FILE_READ_ATTRIBUTES,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::string Win32FileSystem::CurrentDirectory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      return Utf8Text(buffer);
    }
    buffer.assign(length, L'\0');  // the size needed, its NUL included
  }
  return {};
}

bool Win32FileSystem::IsUsablePath(std::string_view name) {
  return IsUsableWin32Path(name);
}

}  // namespace dl::platform
