/*
 * Test doubles of the platform: a virtual clock moved only by sleeps and serial reads, a terminal
 * fed from strings, an in-memory file system with per-name failures, and serial ports that talk to
 * a scripted peer. The clock's stop schedule is shared. SleepMs and FakeSerialPort::ReadByte
 * advance `now` and raise a scheduled stop that falls within their wait, and FakeSerialPort::Write
 * can arm a stop after given text or after a later count of read bytes. ScriptedPeer queues bytes
 * at cumulative virtual times and reports a hang-up once they are drained.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <functional>

namespace dl::fake {

using namespace std::chrono_literals;

namespace {

// Counts non-overlapping matches: "aaaa" holds "aa" twice.
std::size_t Occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size()))
    ++count;
  return count;
}

}  // namespace

std::int64_t VirtualClock::NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

void VirtualClock::SleepMs(std::uint32_t ms) {
  // Each sleep is recorded, even one cut short or skipped by a stop.
  sleeps.push_back(ms);
  if (StopSignal() != 0) return;  // every sleep after a request to stop ends at once
  const Micros until = now + std::chrono::milliseconds(ms);
  // A scheduled stop at or before the sleep's end ends the sleep there and is raised. From now 0,
  // a 1000 ms sleep with a stop due at 400 ms leaves now at 400 ms.
  if (stopAt_ && stopAt_->first <= until) {
    now = std::max(now, stopAt_->first);
    StopSignal();
    return;
  }
  now = until;
}

int VirtualClock::StopSignal() {
  // The schedule is cleared when it fires, so one scheduled stop is raised only once.
  if (stopAt_ && now >= stopAt_->first) {
    const int signal = stopAt_->second;
    stopAt_.reset();
    RequestStop(signal);
  }
  return stopSignal;
}

void VirtualClock::RequestStop(int signal) {
  // The first signal wins; later requests are only counted.
  if (stopSignal == 0) stopSignal = signal;
  ++stopRequests;
}

void VirtualClock::StopAt(Micros at, int signal) {
  stopAt_ = std::make_pair(at, signal);
}

std::optional<Micros> VirtualClock::PendingStop() const {
  if (!stopAt_) return std::nullopt;
  return stopAt_->first;
}

void FakeTerminal::DiscardTypeAhead() {
  ++discards;
  typedAhead.clear();
}

int FakeTerminal::ReadChar() {
  ++reads;
  // Type-ahead is served before `input`. Bytes come back as 0..255, so -1 means only that both are
  // empty.
  if (!typedAhead.empty()) {
    const int c = static_cast<unsigned char>(typedAhead.front());
    typedAhead.erase(0, 1);
    return c;
  }
  if (input.empty()) return -1;
  const int c = static_cast<unsigned char>(input.front());
  input.erase(0, 1);
  return c;
}

// Names mapped in `sameFileAs` resolve to one stored file, so every operation below keys on the
// resolved name.
const std::string& FakeFileSystem::FileOf(const std::string& name) const {
  const auto same = sameFileAs.find(name);
  return same == sameFileAs.end() ? name : same->second;
}

std::optional<platform::FileIdentity> FakeFileSystem::IdentityOf(const std::string& asked) {
  const std::string& name = FileOf(asked);
  if (!files.contains(name) && !written.contains(name)) return std::nullopt;
  // The identity comes from the resolved name's hash, so two aliases of one file compare equal.
  return platform::FileIdentity{1, std::hash<std::string>{}(name)};
}

std::uint32_t FakeFileSystem::ReadWholeFile(const std::string& asked, std::size_t limit,
                                            std::vector<std::uint8_t>& out) {
  const std::string& name = FileOf(asked);
  out.clear();
  // Checks run in this order: a scripted failure code, the read budget (2 once used up),
  // existence, then a handle open for writing (32). `out` is cleared first, so every failure
  // leaves it empty.
  if (const auto failure = readFailures.find(name); failure != readFailures.end())
    return failure->second;
  if (const auto left = readsLeft.find(name); left != readsLeft.end()) {
    if (left->second <= 0) return 2;
    --left->second;
  }
  const auto it = files.find(name);
  if (it == files.end()) return 2;  // the "not found" code of both systems
  if (open.contains(name)) return 32;
  // A 10-byte file read with a limit of 4 yields its first 4 bytes.
  const std::size_t n = std::min(limit, it->second.size());
  out.assign(it->second.begin(), it->second.begin() + static_cast<std::ptrdiff_t>(n));
  return 0;
}

namespace {

class FakeWritableFile final : public platform::WritableFile {
 public:
  FakeWritableFile(FakeFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  // Destroying the handle releases the name for another create or replace.
  ~FakeWritableFile() override { fs_.open.erase(name_); }
  bool Write(std::string_view bytes) override {
    // Appends only to `written`. `files` is not updated, so ReadWholeFile does not see what goes
    // through this handle.
    fs_.written[name_] += bytes;
    return true;
  }

 private:
  FakeFileSystem& fs_;
  std::string name_;
};

}  // namespace

std::unique_ptr<platform::WritableFile> FakeFileSystem::CreateExclusive(const std::string& asked,
                                                                        std::uint32_t& error) {
  const std::string& name = FileOf(asked);
  if (refused.contains(name)) {
    // Refused names fail with 13 before any scripted failure or open handle is considered.
    error = 13;
    return nullptr;
  }
  if (const auto failure = createFailures.find(name); failure != createFailures.end()) {
    error = failure->second;
    return nullptr;
  }
  if (open.contains(name)) {
    error = 32;  // held open without sharing
    return nullptr;
  }
  open.insert(name);
  // Each create empties what was written under that name before.
  written[name].clear();
  return std::make_unique<FakeWritableFile>(*this, name);
}

std::uint32_t FakeFileSystem::ReplaceWhole(const std::string& asked,
                                           std::span<const std::uint8_t> bytes) {
  const std::string& name = FileOf(asked);
  if (refused.contains(name)) return 13;
  if (const auto failure = createFailures.find(name); failure != createFailures.end())
    return failure->second;
  // Refused while a handle holds the name. On success both `written` and `files` take the bytes,
  // so later reads see them.
  if (open.contains(name)) return 32;
  if (const auto failure = replaceFailures.find(name); failure != replaceFailures.end())
    return failure->second;
  written[name].assign(bytes.begin(), bytes.end());
  files[name].assign(bytes.begin(), bytes.end());
  return 0;
}

bool FakeFileSystem::IsUsablePath(std::string_view name) {
  return !name.empty() && name.size() <= pathLimit;
}

platform::ErrorText FakeSystem::ErrorTextFor(std::uint32_t code) {
  const auto it = errorTexts.find(code);
  // An unknown code gives a failed text carrying 317 as its own error code.
  if (it == errorTexts.end()) return {false, {}, 317};
  return {true, it->second, 0};
}

FakeSerialPort::FakeSerialPort(FakeSerialPorts& owner, VirtualClock& clock, SerialPeer* peer)
    : owner_(owner), clock_(clock), peer_(peer) {
  owner_.isOpen = true;
  // Each new port starts with a 6000 ms read time-out.
  owner_.readTimeoutMs = 6000;
}

FakeSerialPort::~FakeSerialPort() {
  owner_.isOpen = false;
  ++owner_.closes;
}

bool FakeSerialPort::SetReadTimeout(std::uint32_t ms) {
  owner_.timeouts.push_back(ms);
  // The asked-for time-out is recorded even when refused, and the old one then stays in force.
  if (owner_.setTimeoutFails) return false;
  owner_.readTimeoutMs = ms;
  return true;
}

platform::SerialRead FakeSerialPort::ReadByte(std::uint8_t& byte) {
  ++owner_.reads;
  // A request to stop ends the wait: at once when it has come, or when it comes within the wait.
  if (clock_.StopSignal() != 0) return platform::SerialRead::kNothing;
  // From now 10 s with a 6000 ms time-out and a stop due at 12 s, the deadline becomes 12 s. A
  // byte ready at 11 s is delivered; one ready at exactly 12 s is not, because the stop wins the
  // tie.
  Micros deadline = clock_.now + std::chrono::milliseconds(owner_.readTimeoutMs);
  const std::optional<Micros> stop = clock_.PendingStop();
  const bool stopsFirst = stop && *stop < deadline;
  if (stopsFirst) deadline = *stop;
  if (peer_ != nullptr) {
    // A hang-up is only reported once every queued byte has been taken.
    if (peer_->HungUp(clock_.now)) return platform::SerialRead::kFailed;
    const auto ready = peer_->NextByteAt(clock_.now);
    if (ready && *ready <= deadline && !(stopsFirst && *ready == deadline)) {
      // A byte that became ready earlier is delivered without moving the clock back.
      clock_.now = std::max(clock_.now, *ready);
      byte = peer_->TakeByte(clock_.now);
      ++owner_.bytesRead;
      // `bytesRead` lives on the owner, so the count spans every port it opened. The stop fires
      // when the count equals the target exactly.
      if (owner_.stopAfterBytes && owner_.bytesRead == owner_.stopAfterBytes->bytes)
        clock_.RequestStop(owner_.stopAfterBytes->signal);
      return platform::SerialRead::kByte;
    }
  }
  // With no byte, the clock jumps to the deadline, and a stop due by then is raised.
  clock_.now = std::max(clock_.now, deadline);
  clock_.StopSignal();
  return platform::SerialRead::kNothing;
}

bool FakeSerialPort::Write(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  owner_.written += text;
  owner_.writes.push_back(std::move(text));
  // Matches are counted over everything written so far, so a watched text split across two writes
  // still counts. The trigger fires once and is then cleared.
  if (owner_.stopAfterWriting && Occurrences(owner_.written, owner_.stopAfterWriting->text) >=
                                     owner_.stopAfterWriting->occurrence) {
    const FakeSerialPorts::StopAfterWriting stop = *owner_.stopAfterWriting;
    owner_.stopAfterWriting.reset();
    if (stop.bytesAfter == 0) {
      clock_.RequestStop(stop.signal);
    } else {
      // A nonzero `bytesAfter` defers the stop to the read that brings the total read count to its
      // current value plus `bytesAfter`.
      owner_.stopAfterBytes =
          FakeSerialPorts::StopAfter{owner_.bytesRead + stop.bytesAfter, stop.signal};
    }
  }
  // Every write reports success; the peer sees the bytes after the stop check.
  if (peer_ != nullptr) peer_->Receive(bytes, clock_.now);
  return true;
}

std::string FakeSerialPorts::DeviceName(std::uint8_t port) {
  return "COM" + std::to_string(port);
}

std::unique_ptr<platform::SerialPort> FakeSerialPorts::Open(const std::string& device,
                                                            platform::SerialOpenFailure& failure) {
  ++opens;
  // While `openFailure` is set every Open fails, though each attempt is still counted.
  if (openFailure) {
    failure = *openFailure;
    return nullptr;
  }
  openedDevice = device;
  return std::make_unique<FakeSerialPort>(*this, clock_, peer);
}

std::string FakeSerialPorts::OpenFailureAdvice(const std::string& /*device*/,
                                               std::uint32_t /*error*/) {
  return advice;
}

FakePlatform::FakePlatform() : platform_{clock, terminal, files, system, serial} {}

ScriptedPeer& ScriptedPeer::Send(std::string_view bytes, std::uint32_t afterMs) {
  // Times accumulate across calls. Send("ab", 100) then Send("c", 50) makes a and b ready 100 ms
  // after the previous ready time, and c 50 ms after that.
  lastReady_ += std::chrono::milliseconds(afterMs);
  for (const char c : bytes)
    pending_.push_back({lastReady_, static_cast<std::uint8_t>(c)});
  return *this;
}

ScriptedPeer& ScriptedPeer::HangUp() {
  hangUp_ = true;
  return *this;
}

void ScriptedPeer::Receive(std::span<const std::uint8_t> bytes, Micros /*now*/) {
  received.append(bytes.begin(), bytes.end());
}

std::optional<Micros> ScriptedPeer::NextByteAt(Micros /*now*/) {
  // `now` is ignored; bytes are offered strictly in queue order.
  if (pending_.empty()) return std::nullopt;
  return pending_.front().readyAt;
}

std::uint8_t ScriptedPeer::TakeByte(Micros /*now*/) {
  const std::uint8_t b = pending_.front().value;
  pending_.pop_front();
  return b;
}

bool ScriptedPeer::HungUp(Micros /*now*/) {
  // Hanging up takes effect only after every queued byte has been read.
  return hangUp_ && pending_.empty();
}

}  // namespace dl::fake
