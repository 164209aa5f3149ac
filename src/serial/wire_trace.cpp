/*
 * Builds a timestamped, one-record-per-line text log of a serial session in memory, and writes it
 * out in chunks of at least 64 KiB and on Flush. Received bytes gather into runs, and failed reads
 * gather into counts. Every other kind of record closes those runs first, so the lines stay in
 * time order. A send that matches the length announced by the send-bytes header just before it is
 * recorded as offset, length and CRC-32 instead of its bytes. Times are microseconds since
 * origin_, which restarts when a port opens.
 */
#include "serial/wire_trace.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "console/console.h"
#include "serial/crc32.h"
#include "serial/trace_text.h"

namespace dl {

namespace {

// What gathers in memory before it is written out anyway: a board's download records a few
// hundred lines, so the file is written at the end of the board, not line by line.
constexpr std::size_t kWriteOutBytes = 64 * 1024;
// A run of received bytes ends where the far end paused this long between two bytes (the line
// brings one every 0.26 ms at 38400 bit/s; a USB adapter holds them back up to 16 ms) ...
constexpr std::int64_t kRunGapMicros = 100000;
// ... or once it holds this many bytes, so that a babbling far end still gives lines of a size a
// person can read.
constexpr std::size_t kLongestRun = 1024;
// Shorter pauses are the pacing between failed read requests, not waits of the run.
constexpr std::uint32_t kShortestRecordedSleepMs = 100;

std::string Hex8(std::uint32_t value) {
  // Example: 1024 gives 0x00000400.
  return Format("0x%08lx", static_cast<unsigned long>(value));
}

// The offset and length a send-bytes header (">SB S1 00000400 00000400 ") announces.
std::optional<std::pair<std::uint32_t, std::uint32_t>> SendBytesHeader(std::string_view text) {
  // Splits on spaces into at most five words and requires exactly four (>SB, a word, offset,
  // length), so one extra word rejects the header. Example: ">SB S1 00000400 00000400 " gives
  // offset 0x400 and length 0x400, and its trailing space ends the loop.
  if (!text.starts_with(">SB ")) return std::nullopt;
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size() && words.size() < 5) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    // find gives npos when no space follows, and min clamps that to the end of the text.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  if (words.size() != 4) return std::nullopt;
  std::uint32_t numbers[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const std::string_view digits = words[2 + static_cast<std::size_t>(i)];
    // At most eight hex digits, so the value fits in 32 bits.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    for (const char c : digits) {
      unsigned digit = 0;
      if (c >= '0' && c <= '9') {
        digit = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        digit = static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        digit = static_cast<unsigned>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
      numbers[i] = numbers[i] * 16 + digit;
    }
  }
  return std::make_pair(numbers[0], numbers[1]);
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  // Views the bytes as chars without copying; the view is valid only while `bytes` is.
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::unique_ptr<WireTrace> CreateWireTrace(platform::FileSystem& files, platform::Clock& clock,
                                           const std::string& name, std::string_view program,
                                           std::uint32_t& error) {
  // Whatever CreateExclusive leaves in `error` reaches the caller with the null result.
  error = 0;
  std::unique_ptr<platform::WritableFile> file = files.CreateExclusive(name, error);
  if (!file) return nullptr;
  return std::make_unique<WireTrace>(std::move(file), clock, program);
}

void TraceEvent(WireTrace* trace, std::string_view kind, std::string_view fields) {
  // Lets callers holding a possibly null trace record an event without testing for it.
  if (trace != nullptr) trace->Event(kind, fields);
}

WireTrace::WireTrace(std::unique_ptr<platform::WritableFile> file, platform::Clock& clock,
                     std::string_view program)
    : file_(std::move(file)), clock_(clock), origin_(clock.NowMicros()) {
  buffer_ += "# ";
  buffer_ += program;
  buffer_ += " wire trace, format 1\n";
}

WireTrace::~WireTrace() {
  Flush();
}

std::int64_t WireTrace::Now() const {
  // Clamped at 0, so a clock that steps back never gives a negative time.
  return std::max<std::int64_t>(0, clock_.NowMicros() - origin_);
}

void WireTrace::Record(std::int64_t at, std::string_view kind, std::string_view fields) {
  char time[32];
  // Example: 12345678 µs prints "    12.345678 ", with the seconds padded to six places.
  std::snprintf(time, sizeof time, "%6lld.%06lld ", static_cast<long long>(at / 1000000),
                static_cast<long long>(at % 1000000));
  buffer_ += time;
  buffer_ += kind;
  if (!fields.empty()) {
    buffer_ += ' ';
    buffer_ += fields;
  }
  buffer_ += '\n';
  // Whatever stays below the threshold waits for the next record or for Flush.
  if (buffer_.size() >= kWriteOutBytes) {
    // A full disk does not stop the run: the trace never does.
    if (file_) file_->Write(buffer_);
    buffer_.clear();
  }
}

void WireTrace::CloseRuns() {
  // At most one of the two runs is open at a time, since Received and ReadFailed each close the
  // other. Each is recorded at the time its run started.
  if (!received_.empty()) {
    const std::string bytes = TraceText(received_);
    received_.clear();
    Record(receivedAt_, "rx", bytes);
  }
  if (failedReads_ != 0) {
    const std::string count = "count=" + std::to_string(failedReads_);
    failedReads_ = 0;
    Record(failedAt_, "rx-failed", count);
  }
}

void WireTrace::Event(std::string_view kind, std::string_view fields) {
  CloseRuns();
  Record(Now(), kind, fields);
}

void WireTrace::Opened(std::string_view device) {
  CloseRuns();
  // A new open restarts the clock, so the open record is at time 0 and later records count from
  // it.
  origin_ = clock_.NowMicros();
  Record(0, "open", TraceText(device));
}

void WireTrace::OpenFailed(std::string_view device, std::uint32_t error) {
  Event("open-failed", TraceText(device) + " error=" + std::to_string(error));
}

void WireTrace::Closed() {
  // Cleared so that a send after a reopen is never taken for the data of a block announced before
  // the close.
  announced_.reset();
  Event("close");
}

void WireTrace::ReadTimeoutSet(std::uint32_t ms, bool taken) {
  Event(taken ? "set-timeout" : "set-timeout-failed", "ms=" + std::to_string(ms));
}

void WireTrace::Sent(std::span<const std::uint8_t> bytes, std::int64_t at, bool whole) {
  CloseRuns();
  // Both branches clear announced_, so a header is matched by the next send of exactly its length
  // or not at all. Any other send is logged as text and may announce anew.
  if (announced_ && bytes.size() == announced_->length) {
    Record(at, "tx-data",
           "offset=" + Hex8(announced_->offset) + " length=" + std::to_string(bytes.size()) +
               " crc32=" + Hex8(Crc32(bytes)));
    announced_.reset();
  } else {
    const std::string_view text = AsText(bytes);
    Record(at, "tx", TraceText(text));
    announced_.reset();
    // A header announcing length 0 announces nothing, so an empty send that follows it is logged
    // as text.
    if (const auto header = SendBytesHeader(text); header && header->second != 0)
      announced_ = Announced{header->first, header->second};
  }
  // Recorded after the send line, at the current time.
  if (!whole) Record(Now(), "tx-failed", {});
}

void WireTrace::Received(std::uint8_t byte) {
  const std::int64_t now = Now();
  // Example: bytes 50 ms apart stay in one run, while a 150 ms gap or a 1025th byte starts a new
  // one.
  if (failedReads_ != 0 || (!received_.empty() &&
                            (now - lastByteAt_ > kRunGapMicros || received_.size() >= kLongestRun)))
    CloseRuns();
  if (received_.empty()) receivedAt_ = now;
  received_ += static_cast<char>(byte);
  lastByteAt_ = now;
}

void WireTrace::ReadNothing(std::uint32_t timeoutMs, std::int64_t start) {
  // Checked first, so that a stop which came during the read is recorded before the empty read.
  CheckStop();
  const std::int64_t lasted = std::max<std::int64_t>(0, Now() - start) / 1000;
  // After a stop the read may have ended early, so its measured length goes beside the limit;
  // otherwise the record gives the full limit. Example: 2300 ms out of 6000 gives "ms=2300
  // timeout=6000".
  if (stopRecorded_ && lasted < timeoutMs) {
    Event("rx-none", "ms=" + std::to_string(lasted) + " timeout=" + std::to_string(timeoutMs));
  } else {
    Event("rx-none", "ms=" + std::to_string(timeoutMs));
  }
}

void WireTrace::ReadFailed() {
  // A failure ends a received run but extends an open failure run, so a string of failed reads
  // gives one rx-failed line with their count, timed at the first.
  if (!received_.empty()) CloseRuns();
  if (failedReads_ == 0) failedAt_ = Now();
  ++failedReads_;
}

void WireTrace::Slept(std::uint32_t ms, std::int64_t start, std::int64_t end, bool stopped) {
  // A shorter sleep leaves no record and closes no open run.
  if (ms < kShortestRecordedSleepMs) return;
  CloseRuns();
  const std::int64_t lasted = std::max<std::int64_t>(0, end - start) / 1000;
  // Example: asked for 5000 ms and stopped after 1200, it gives "ms=1200 asked=5000", timed at the
  // sleep's start.
  if (stopped && lasted < ms) {
    Record(start, "sleep", "ms=" + std::to_string(lasted) + " asked=" + std::to_string(ms));
  } else {
    Record(start, "sleep", "ms=" + std::to_string(ms));
  }
}

void WireTrace::CheckStop() {
  // Only the first stop is recorded: stopRecorded_ is never cleared.
  if (stopRecorded_) return;
  const int signal = clock_.StopSignal();
  if (signal == 0) return;
  stopRecorded_ = true;
  Event("stop", "signal=" + std::to_string(signal));
}

void WireTrace::Flush() {
  // Open runs are closed first so that they are written too; without a file the buffer is only
  // cleared.
  CloseRuns();
  if (buffer_.empty()) return;
  if (file_) file_->Write(buffer_);
  buffer_.clear();
}

}  // namespace dl
