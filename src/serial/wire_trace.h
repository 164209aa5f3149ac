// The wire trace for field support: every byte written to and read from the port, in order, with
// its time and direction, and the events that explain how the run went (time-outs, waits, a
// request to stop, the exit code). One record a line, for a person to read and a program to parse:
//
//   # download wire trace, format 1
//        0.000000 open "/dev/ttyUSB0"
//        0.000112 tx "ver\r\n"
//        0.004350 rx "\r\nLS0012345 10\r\n"
//        3.210007 tx ">SB S1 00000000 00000400 "
//        3.210010 tx-data offset=0x00000000 length=1024 crc32=0x5f1a2c3e
//       70.511200 rx-none ms=60000
//       70.511260 read-timeout limit=6000 reason=time
//
// An image block is recorded by offset, length and CRC-32, never by its bytes. The README gives
// every kind of record. Records are kept in memory and reach the file at Flush (at the end of each
// board and of the run), when a good deal has gathered, and when the trace goes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "serial/trace_text.h"

namespace dl {

class WireTrace {
 public:
  // `program` names the program in the first line. `clock` is the platform's own: the trace takes
  // its times and looks for a request to stop there.
  WireTrace(std::unique_ptr<platform::WritableFile> file, platform::Clock& clock,
            std::string_view program);
  ~WireTrace();
  WireTrace(const WireTrace&) = delete;
  WireTrace& operator=(const WireTrace&) = delete;

  // The port is open: times count from here on.
  void Opened(std::string_view device);
  void OpenFailed(std::string_view device, std::uint32_t error);
  void Closed();
  void ReadTimeoutSet(std::uint32_t ms, bool taken);

  // One write request, begun at `at` (Now()); `whole` is the port's success flag.
  void Sent(std::span<const std::uint8_t> bytes, std::int64_t at, bool whole);
  void Received(std::uint8_t byte);
  // A read request begun at `start` (Now()) came back without a byte after the port's read
  // time-out of `timeoutMs`, or earlier when a request to stop ended it (then recorded with how
  // long it lasted); or it failed outright.
  void ReadNothing(std::uint32_t timeoutMs, std::int64_t start);
  void ReadFailed();
  // A sleep of `ms` that began at `start` and ended at `end` (Now()); `stopped`: a request to stop
  // ended it, perhaps early. Recorded at its start, with how long it lasted when it was cut short.
  void Slept(std::uint32_t ms, std::int64_t start, std::int64_t end, bool stopped);
  // Records the first request to stop, once the clock has it.
  void CheckStop();

  // Any other record: its kind and its fields, already written as fields.
  void Event(std::string_view kind, std::string_view fields = {});

  // Everything recorded so far goes to the file.
  void Flush();

  // Microseconds since the port was opened (since the trace began, before that).
  std::int64_t Now() const;

 private:
  void Record(std::int64_t at, std::string_view kind, std::string_view fields);
  // The run of received bytes and the series of failed reads still held open, as records.
  void CloseRuns();

  std::unique_ptr<platform::WritableFile> file_;
  platform::Clock& clock_;
  std::int64_t origin_ = 0;
  std::string buffer_;

  std::string received_;  // the run of received bytes not yet recorded
  std::int64_t receivedAt_ = 0;
  std::int64_t lastByteAt_ = 0;
  std::uint64_t failedReads_ = 0;  // the series of failed read requests not yet recorded
  std::int64_t failedAt_ = 0;
  bool stopRecorded_ = false;

  // The block a send-bytes header announced: the next write of exactly that length is the image
  // block, recorded by its CRC-32.
  struct Announced {
    std::uint32_t offset;
    std::uint32_t length;
  };
  std::optional<Announced> announced_;
};

// Creates (or replaces) the trace file `name` as the log file is created: never through a symbolic
// link, only as a regular file, a new one with the user's umask; and starts the trace in it.
// nullptr, with `error` set as FileSystem::CreateExclusive sets it, when the file is refused.
// `clock` is the platform's own, never a TracedClock that records into this trace.
std::unique_ptr<WireTrace> CreateWireTrace(platform::FileSystem& files, platform::Clock& clock,
                                           const std::string& name, std::string_view program,
                                           std::uint32_t& error);

// Records an event when the line keeps a trace (`trace` is not null).
void TraceEvent(WireTrace* trace, std::string_view kind, std::string_view fields = {});

}  // namespace dl
