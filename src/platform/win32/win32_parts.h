// The Win32 implementations of the platform interfaces.
#pragma once

#include "platform/console_stream.h"
#include "platform/platform.h"

namespace dl::platform {

class Win32Clock final : public Clock {
 public:
  std::int64_t NowSeconds() override;
  std::int64_t NowMicros() override;
  void SleepMs(std::uint32_t ms) override;
  int StopSignal() override;
};

class Win32Terminal final : public Terminal {
 public:
  explicit Win32Terminal(ConsoleStream stream = ConsoleStream::kOutput) : stream_(stream) {}
  void Write(std::string_view text) override;
  void Flush() override;
  void DiscardTypeAhead() override;
  int ReadChar() override;

 private:
  ConsoleStream stream_;
};

class Win32FileSystem final : public FileSystem {
 public:
  std::uint32_t ReadWholeFile(const std::string& name, std::size_t limit,
                              std::vector<std::uint8_t>& out) override;
  std::unique_ptr<WritableFile> CreateExclusive(const std::string& name,
                                                std::uint32_t& error) override;
  // Returns 0 or an error code: after refusing device names and links, the bytes are written and
  // flushed in a temporary file in the target's directory, MoveFileExW puts that file over the
  // name, and the temporary file is deleted if any step fails.
  std::uint32_t ReplaceWhole(const std::string& name, std::span<const std::uint8_t> bytes) override;
  std::optional<FileIdentity> IdentityOf(const std::string& name) override;
  std::string CurrentDirectory() override;
  bool IsUsablePath(std::string_view name) override;
  // Both '\' and '/' separate path parts, the same pair IsUsableWin32Path splits on.
  std::string_view PathSeparators() override { return "\\/"; }
};

class Win32System final : public System {
 public:
  std::optional<OsVersion> QueryOsVersion() override;
  ErrorText ErrorTextFor(std::uint32_t code) override;
  PriorityResult RaisePriorityToRealTime() override;
  std::string StopSignalName(int signal) override;
  std::optional<std::string> EnvironmentVariable(const std::string& name) override;
};

// DeviceNamed makes "COM12", in any case, into "\\.\COM12"; ListPorts reads SERIALCOMM, adds USB
// ids from the USB and FTDIBUS devices, and sorts by COM number with unnumbered ports first.
class Win32SerialPorts final : public SerialPorts {
 public:
  std::string DeviceName(std::uint8_t port) override;
  std::unique_ptr<SerialPort> Open(const std::string& device, SerialOpenFailure& failure) override;
  std::string OpenFailureAdvice(const std::string& device, std::uint32_t error) override;
  std::string DeviceNamed(const std::string& name) override;  // win32_port_listing.cpp
  std::vector<SerialPortInfo> ListPorts() override;           // win32_port_listing.cpp
};

}  // namespace dl::platform
