// A platform for tests: a virtual clock that a sleep advances at once, captured console output,
// scripted console input, files in memory, and a serial line whose far end is a SerialPeer.
// A read with nothing to deliver advances the clock by the port's read time-out, so every time-out
// path runs in microseconds.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/serial_peer.h"
#include "platform/platform.h"

namespace dl::fake {

// Requests to stop come at a virtual time (StopAt) or from the line's fake (after so many bytes):
// a sleep that the time falls into ends then, and every later one at once.
class VirtualClock final : public platform::Clock {
 public:
  std::int64_t NowSeconds() override;
  std::int64_t NowMicros() override { return now.count(); }
  void SleepMs(std::uint32_t ms) override;
  int StopSignal() override;

  // A request to stop with `signal` now (the first one's number is kept).
  void RequestStop(int signal);
  // A request to stop with `signal` once the virtual time reaches `at`.
  void StopAt(Micros at, int signal);
  // When the pending request of StopAt comes, if one is pending.
  std::optional<Micros> PendingStop() const;

  Micros now{0};
  std::vector<std::uint32_t> sleeps;  // every sleep asked for, in order
  int stopSignal = 0;
  int stopRequests = 0;

 private:
  std::optional<std::pair<Micros, int>> stopAt_;
};

class FakeTerminal final : public platform::Terminal {
 public:
  void Write(std::string_view text) override { output += text; }
  void Flush() override { ++flushes; }
  void DiscardTypeAhead() override;
  int ReadChar() override;

  std::string output;
  std::string typedAhead;  // dropped by DiscardTypeAhead
  std::string input;       // read by ReadChar after that
  int flushes = 0;
  int discards = 0;
  int reads = 0;
};

class FakeFileSystem final : public platform::FileSystem {
 public:
  std::uint32_t ReadWholeFile(const std::string& name, std::size_t limit,
                              std::vector<std::uint8_t>& out) override;
  std::unique_ptr<platform::WritableFile> CreateExclusive(const std::string& name,
                                                          std::uint32_t& error) override;
  // Refused as CreateExclusive refuses the name, or with the code in `replaceFailures`, leaving
  // the file as it was; otherwise the bytes are both `written` and readable under the name.
  std::uint32_t ReplaceWhole(const std::string& name, std::span<const std::uint8_t> bytes) override;
  // A name in `files` or `written` is a file; another name in `sameFileAs` is that file too.
  std::optional<platform::FileIdentity> IdentityOf(const std::string& name) override;
  std::string CurrentDirectory() override { return currentDirectory; }
  bool IsUsablePath(std::string_view name) override;
  std::string_view PathSeparators() override { return "/"; }

  std::map<std::string, std::vector<std::uint8_t>> files;  // what can be read
  std::map<std::string, std::string> written;              // what was written, by name
  std::set<std::string> open;                              // held open for writing now
  std::set<std::string> refused;                           // creation refused (no permission)
  // Creating these names fails with the code given (a symbolic link, a FIFO in the name's place).
  std::map<std::string, std::uint32_t> createFailures;
  // Replacing these names fails with the code given, as writing the new bytes fails on a full
  // disk: the file keeps what it held.
  std::map<std::string, std::uint32_t> replaceFailures;
  // Reading these names fails with the code given (a FIFO, a device, another program's lock),
  // whether or not `files` holds them.
  std::map<std::string, std::uint32_t> readFailures;
  // These names can be read this many more times; then they are gone (a file removed during a run).
  std::map<std::string, int> readsLeft;
  // Names that reach the file of another name (a link, another spelling of its path): what is
  // read or written through them is that file's.
  std::map<std::string, std::string> sameFileAs;
  std::string currentDirectory = "/work";
  std::size_t pathLimit = 4095;

 private:
  const std::string& FileOf(const std::string& name) const;
};

class FakeSystem final : public platform::System {
 public:
  std::optional<platform::OsVersion> QueryOsVersion() override { return osVersion; }
  platform::ErrorText ErrorTextFor(std::uint32_t code) override;
  platform::PriorityResult RaisePriorityToRealTime() override { return priority; }
  std::string StopSignalName(int signal) override {
    return "test signal " + std::to_string(signal);
  }
  std::optional<std::string> EnvironmentVariable(const std::string& name) override {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  }

  std::optional<platform::OsVersion> osVersion =
      platform::OsVersion{2, 6, 1, 0, "#1 SMP Debian 6.1.0-1", "Linux"};
  std::map<std::uint32_t, std::string> errorTexts{{2, "No such file or directory"},
                                                  {13, "Permission denied"}};
  platform::PriorityResult priority{true, 0x100};
  std::map<std::string, std::string> environment;
};

class FakeSerialPorts;

class FakeSerialPort final : public platform::SerialPort {
 public:
  FakeSerialPort(FakeSerialPorts& owner, VirtualClock& clock, SerialPeer* peer);
  ~FakeSerialPort() override;
  bool SetReadTimeout(std::uint32_t ms) override;
  platform::SerialRead ReadByte(std::uint8_t& byte) override;
  bool Write(std::span<const std::uint8_t> bytes) override;

 private:
  FakeSerialPorts& owner_;
  VirtualClock& clock_;
  SerialPeer* peer_;
};

class FakeSerialPorts final : public platform::SerialPorts {
 public:
  explicit FakeSerialPorts(VirtualClock& clock) : clock_(clock) {}
  std::string DeviceName(std::uint8_t port) override;
  std::unique_ptr<platform::SerialPort> Open(const std::string& device,
                                             platform::SerialOpenFailure& failure) override;
  std::string OpenFailureAdvice(const std::string& device, std::uint32_t error) override;
  std::string DeviceNamed(const std::string& name) override { return name; }
  std::vector<platform::SerialPortInfo> ListPorts() override { return ports; }

  std::vector<platform::SerialPortInfo> ports;  // what ListPorts lists
  SerialPeer* peer = nullptr;                   // the far end; none means a line that never answers
  // A request to stop with `signal` right after the host has read this many bytes.
  struct StopAfter {
    std::size_t bytes;
    int signal;
  };
  std::optional<StopAfter> stopAfterBytes;
  // A request to stop with `signal` once the host has written `text` for the `occurrence`-th time
  // and then read `bytesAfter` more bytes (a stop in the middle of one board's download, say).
  struct StopAfterWriting {
    std::string text;
    std::size_t bytesAfter;
    int signal;
    std::size_t occurrence = 1;
  };
  std::optional<StopAfterWriting> stopAfterWriting;
  std::size_t bytesRead = 0;                               // bytes delivered to the host
  std::optional<platform::SerialOpenFailure> openFailure;  // the next Open fails like this
  std::string advice;                                      // returned by OpenFailureAdvice
  bool setTimeoutFails = false;

  // What happened on the line, for assertions.
  std::string written;                  // every byte the host wrote, in order
  std::vector<std::string> writes;      // one entry per write request
  std::vector<std::uint32_t> timeouts;  // every read time-out set, in order
  int reads = 0;                        // read requests issued
  std::uint32_t readTimeoutMs = 6000;
  int opens = 0;
  int closes = 0;
  bool isOpen = false;
  std::string openedDevice;

 private:
  VirtualClock& clock_;
};

// All fakes together, with the Platform view a program run takes.
class FakePlatform {
 public:
  FakePlatform();
  platform::Platform& Get() { return platform_; }

  VirtualClock clock;
  FakeTerminal terminal;
  FakeFileSystem files;
  FakeSystem system;
  FakeSerialPorts serial{clock};

 private:
  platform::Platform platform_;
};

// A far end that sends a fixed script: text that is ready at a given time, silences, and a hang-up.
// What the host writes is kept for assertions.
class ScriptedPeer final : public SerialPeer {
 public:
  // Bytes that are ready `afterMs` milliseconds after the previous chunk was ready (or after the
  // start, for the first chunk).
  ScriptedPeer& Send(std::string_view bytes, std::uint32_t afterMs = 0);
  // The far end goes away once everything before has been taken.
  ScriptedPeer& HangUp();

  void Receive(std::span<const std::uint8_t> bytes, Micros now) override;
  std::optional<Micros> NextByteAt(Micros now) override;
  std::uint8_t TakeByte(Micros now) override;
  bool HungUp(Micros now) override;

  std::string received;

 private:
  struct Byte {
    Micros readyAt;
    std::uint8_t value;
  };
  std::deque<Byte> pending_;
  Micros lastReady_{0};
  bool hangUp_ = false;
};

}  // namespace dl::fake
