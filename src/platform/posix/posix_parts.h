// The POSIX implementations of the platform interfaces.
#pragma once

#include "platform/console_stream.h"
#include "platform/platform.h"

namespace dl::platform {

class PosixClock final : public Clock {
 public:
  std::int64_t NowSeconds() override;
  std::int64_t NowMicros() override;
  void SleepMs(std::uint32_t ms) override;
  int StopSignal() override;
};

class PosixTerminal final : public Terminal {
 public:
  explicit PosixTerminal(ConsoleStream stream = ConsoleStream::kOutput) : stream_(stream) {}
  void Write(std::string_view text) override;
  void Flush() override;
  void DiscardTypeAhead() override;
  int ReadChar() override;

 private:
  ConsoleStream stream_;
};

// What a failed attempt to lock a file means, given the errno of the failure: the code of a file
// held by another program (EWOULDBLOCK), which refuses it; or 0 for every other failure, the file
// system offering no locks (ENOLCK on a network file system, EOPNOTSUPP), which must not stop the
// file from being used.
std::uint32_t LockFailureError(int error);

class PosixFileSystem final : public FileSystem {
 public:
  // The call that takes a file's lock, with flock's contract: a test hands in one that fails as a
  // file system without locks does.
  using LockCall = int (*)(int fd, int operation);
  PosixFileSystem();
  explicit PosixFileSystem(LockCall lock);

  std::uint32_t ReadWholeFile(const std::string& name, std::size_t limit,
                              std::vector<std::uint8_t>& out) override;
  std::unique_ptr<WritableFile> CreateExclusive(const std::string& name,
                                                std::uint32_t& error) override;
  std::uint32_t ReplaceWhole(const std::string& name, std::span<const std::uint8_t> bytes) override;
  std::optional<FileIdentity> IdentityOf(const std::string& name) override;
  std::string CurrentDirectory() override;
  bool IsUsablePath(std::string_view name) override;
  std::string_view PathSeparators() override { return "/"; }

 private:
  std::uint32_t LockExclusive(int fd);

  LockCall lock_;
};

class PosixSystem final : public System {
 public:
  std::optional<OsVersion> QueryOsVersion() override;
  ErrorText ErrorTextFor(std::uint32_t code) override;
  PriorityResult RaisePriorityToRealTime() override;
  std::string StopSignalName(int signal) override;
  std::optional<std::string> EnvironmentVariable(const std::string& name) override;
};

class PosixSerialPorts final : public SerialPorts {
 public:
  std::string DeviceName(std::uint8_t port) override;
  std::unique_ptr<SerialPort> Open(const std::string& device, SerialOpenFailure& failure) override;
  std::string OpenFailureAdvice(const std::string& device, std::uint32_t error) override;
  std::string DeviceNamed(const std::string& name) override { return name; }
  std::vector<SerialPortInfo> ListPorts() override;
};

}  // namespace dl::platform
