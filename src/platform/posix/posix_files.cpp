#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/path_rules.h"
#include "platform/posix/posix_parts.h"

namespace dl::platform {

namespace {

// Closes the descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::uint32_t LastError() {
  return static_cast<std::uint32_t>(errno);
}

// Only regular files are read or written: a FIFO or a terminal could keep us waiting for ever, and
// a device such as /dev/zero delivers bytes without end. A directory keeps the system's own code,
// whose text says what it is; the other kinds get codes whose texts say what they are.
std::uint32_t RefuseUnlessRegular(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISDIR(mode)) return EISDIR;
  if (S_ISFIFO(mode)) return kErrorFifo;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return kErrorDevice;
  return kErrorNotRegularFile;
}

// The type is looked at before the open too, because opening a device can act on it (a tape
// drive rewinds, a modem line hangs up); the check on the open descriptor stays, since the name
// may have been replaced in between. A name that does not exist passes, for the open to report.
std::uint32_t RefuseUnlessRegularName(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) return errno == ENOENT ? 0 : LastError();
  return RefuseUnlessRegular(info.st_mode);
}

std::uint32_t RefuseUnlessRegular(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return LastError();
  return RefuseUnlessRegular(info.st_mode);
}

class PosixWritableFile final : public WritableFile {
 public:
  explicit PosixWritableFile(int fd) : fd_(fd) {}
  ~PosixWritableFile() override { close(fd_); }
  PosixWritableFile(const PosixWritableFile&) = delete;
  PosixWritableFile& operator=(const PosixWritableFile&) = delete;

  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::uint32_t LockFailureError(int error) {
  return error == EWOULDBLOCK ? kErrorLockedByAnother : 0;
}

PosixFileSystem::PosixFileSystem() : PosixFileSystem(&flock) {}

PosixFileSystem::PosixFileSystem(LockCall lock) : lock_(lock) {}

// Held without sharing: another holder of the lock (another process, or another open of the same
// file in this one) makes the lock fail at once.
std::uint32_t PosixFileSystem::LockExclusive(int fd) {
  while (lock_(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return LockFailureError(errno);
  }
  return 0;
}

std::uint32_t PosixFileSystem::ReadWholeFile(const std::string& name, std::size_t limit,
                                             std::vector<std::uint8_t>& out) {
  out.clear();
  if (const std::uint32_t error = RefuseUnlessRegularName(name); error != 0) return error;
  // Non-blocking open, so that a FIFO put in place after the check cannot hold us before the
  // check on the descriptor.
  Descriptor fd(open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return LastError();
  if (const std::uint32_t error = RefuseUnlessRegular(fd.get()); error != 0) return error;
  if (const std::uint32_t error = LockExclusive(fd.get()); error != 0) return error;

  struct stat info {};
  if (fstat(fd.get(), &info) == 0 && info.st_size > 0)
    out.reserve(std::min(limit, static_cast<std::size_t>(info.st_size)));
  std::array<std::uint8_t, 65536> chunk{};
  while (out.size() < limit) {
    const std::size_t want = std::min(chunk.size(), limit - out.size());
    const ssize_t n = read(fd.get(), chunk.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::uint32_t error = LastError();
      out.clear();
      return error;
    }
    if (n == 0) break;
    out.insert(out.end(), chunk.begin(), chunk.begin() + n);
  }
  return 0;
}

namespace {

// A symbolic link in the name's place, dangling or not, is refused: writing through it would empty
// (or create) whatever it leads to.
std::uint32_t RefuseLinkOrSpecialName(const std::string& name) {
  struct stat info {};
  if (lstat(name.c_str(), &info) != 0) return errno == ENOENT ? 0 : LastError();
  if (S_ISLNK(info.st_mode)) return kErrorSymbolicLink;
  return RefuseUnlessRegular(info.st_mode);
}

}  // namespace

std::unique_ptr<WritableFile> PosixFileSystem::CreateExclusive(const std::string& name,
                                                               std::uint32_t& error) {
  error = RefuseLinkOrSpecialName(name);
  if (error != 0) return nullptr;
  // No O_TRUNC: a file that someone else holds must keep its contents. It is emptied only once
  // the lock is ours. O_NOFOLLOW: a link put in place after the look above is refused too (ELOOP).
  // A new file gets 0666 less the user's umask.
  Descriptor fd(
      open(name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
  if (fd.get() < 0) {
    error = errno == ELOOP ? kErrorSymbolicLink : LastError();
    return nullptr;
  }
  error = RefuseUnlessRegular(fd.get());
  if (error == 0) error = LockExclusive(fd.get());
  if (error == 0 && ftruncate(fd.get(), 0) != 0) error = LastError();
  if (error != 0) return nullptr;
  return std::make_unique<PosixWritableFile>(fd.release());
}

namespace {

// Where a replacement is written before it takes the name: the name's own directory, so that the
// rename stays within one file system and cannot be cut in two.
std::string DirectoryPartOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

std::uint32_t WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    if (n == 0) return EIO;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// The new file, under a name no file has yet: 0666 less the umask, for a file that is new.
int CreateReplacement(const std::string& directory, std::string& name, std::uint32_t& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = directory + ".replacing-" + std::to_string(getpid()) + "-" + std::to_string(attempt) +
           ".tmp";
    const int fd =
        open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = LastError();
  return -1;
}

}  // namespace

std::uint32_t PosixFileSystem::ReplaceWhole(const std::string& name,
                                            std::span<const std::uint8_t> bytes) {
  if (const std::uint32_t error = RefuseLinkOrSpecialName(name); error != 0) return error;
  // The file it replaces, held locked until the new one has taken its name: a file that another
  // program holds (a download reading it) stays as it is. One we may not write is not replaced
  // either, though the directory would let us: its permissions say it is to stay.
  Descriptor old(open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (old.get() < 0 && errno != ENOENT) return errno == ELOOP ? kErrorSymbolicLink : LastError();
  struct stat oldInfo {};
  if (old.get() >= 0) {
    if (const std::uint32_t error = RefuseUnlessRegular(old.get()); error != 0) return error;
    if (const std::uint32_t error = LockExclusive(old.get()); error != 0) return error;
    if (access(name.c_str(), W_OK) != 0) return LastError();
    if (fstat(old.get(), &oldInfo) != 0) return LastError();
  }

  std::string replacement;
  std::uint32_t error = 0;
  const int fd = CreateReplacement(DirectoryPartOf(name), replacement, error);
  if (fd < 0) return error;
  // A replaced file keeps its permissions; failing to give them is no reason to keep the old one.
  if (old.get() >= 0) (void)fchmod(fd, oldInfo.st_mode & 07777);
  error = WriteAll(fd, bytes);
  // Durable before it takes the name: a system that stops right after the rename must not leave
  // the name on an empty file.
  if (error == 0 && fsync(fd) != 0) error = LastError();
  if (close(fd) != 0 && error == 0) error = LastError();
  if (error == 0 && rename(replacement.c_str(), name.c_str()) != 0) error = LastError();
  if (error != 0) {
    unlink(replacement.c_str());
    return error;
  }
  // The new name itself made durable, where the system allows it.
  const std::string directory = DirectoryPartOf(name);
  Descriptor folder(
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) (void)fsync(folder.get());
  return 0;
}

std::optional<FileIdentity> PosixFileSystem::IdentityOf(const std::string& name) {
  struct stat info {};
  if (stat(name.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino)};
}

std::string PosixFileSystem::CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    if (errno != ERANGE) return {};
    buffer.assign(buffer.size() * 2, '\0');
  }
}

bool PosixFileSystem::IsUsablePath(std::string_view name) {
  // Names are bytes here.
  constexpr auto bytes = [](std::string_view text) { return text.size(); };
  return IsUsablePathWithin(name, {PATH_MAX, NAME_MAX, "/", bytes});
}

}  // namespace dl::platform
