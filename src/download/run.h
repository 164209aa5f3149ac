// The run record: everything one run of the program holds, owned by the entry function and passed
// down by reference. A test can make as many runs in one process as it likes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "download/request_lists.h"
#include "download/run_settings.h"
#include "monitor/library_info.h"
#include "platform/platform.h"
#include "serial/com_port.h"
#include "serial/traced_session.h"

namespace dl {

// The program's exit codes.
inline constexpr int EXIT_RUN_COMPLETE = 0;     // the run reached its end and every command held
inline constexpr int EXIT_RUN_STOPPED = 1;      // the run stopped on a failure
inline constexpr int EXIT_COMMANDS_FAILED = 2;  // the run reached its end, some command failed

// The board a download is writing, from its COMMAND line to its outcome: what a run that is asked
// to stop in between says it left unfinished.
struct BoardInProgress {
  std::string board;    // as messages name it: "S3", "M"
  bool boot = false;    // boot code rather than the application
  std::string rewrite;  // the command that writes its application again; empty for boot code
};

struct Run {
  explicit Run(platform::Platform& host)
      : traced(host), platform(traced.Platform()), console(host.terminal) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // The host's platform as the run uses it: its clock also records the run's waits in the wire
  // trace that DOWNLOAD_TRACE asks for, kept from just before the port is opened to the end. The
  // trace outlives the port, which records into it.
  TracedSession traced;
  platform::Platform& platform;
  Console console;
  RunSettings settings;  // as the command line gives them, read once
  RunState state;        // the log file, the pause at exit, the option scanner's cursor
  BoardTargetList application;
  BoardTargetList boot;
  BoardTargetList identity;
  // The run's one serial port while it is open; the exit routine closes it.
  std::unique_ptr<platform::SerialPort> com;
  // The line as the serial, monitor and update code use it: the run's clock, console, port and
  // trace.
  ComLine Line() { return {platform.clock, console, com, traced.Trace()}; }

  // What the run learns of the library: the serial number and personality prefix of the last
  // reading, the unlearn decision they lead to, and the library's identity, the display board's
  // personality (0 while unchecked; identity versus personality: lif/library_kind.h).
  std::string serialNumber;
  std::string personalityPrefix;
  UnlearnState unlearnState = UnlearnState::UNLEARN_UNKNOWN;
  std::uint16_t libraryPersonality = 0;

  // Every command that succeeded, each line ending in CR LF, in the order they ran.
  std::string summary;
  // Downloads and identity changes that were asked for and failed; any makes the exit code 2.
  unsigned failedCommands = 0;
  // Set by the download passes while a board is being written.
  std::optional<BoardInProgress> boardInProgress;

  // True once the program has been asked to stop (a signal, a console control event): the run
  // then ends at the next board, and its end says so.
  bool StopRequested() { return platform.clock.StopSignal() != 0; }
};

// Empties the three lists and forgets the LIF file name.
void ResetRequestLists(Run& run);

// Runs the exit routine (log file and port closed, the pause when it is asked for) and returns
// `exitCode`, for `return EndRun(run, 1);` at every orderly end. A run that was asked to stop
// says first what it left unfinished (console, and log when enabled), skips the pause and returns
// 128 plus the signal's number instead.
int EndRun(Run& run, int exitCode);

}  // namespace dl
