// A program's platform while it may keep a wire trace: the host's own, but for its clock, which
// records the program's waits and the first request to stop into the trace once one is started.
// Download and libinfo both set their traces up through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "serial/traced_clock.h"
#include "serial/wire_trace.h"

namespace dl {

class TracedSession {
 public:
  explicit TracedSession(platform::Platform& host)
      : clock_(host.clock),
        platform_{clock_, host.terminal, host.files, host.system, host.serial} {}
  TracedSession(const TracedSession&) = delete;
  TracedSession& operator=(const TracedSession&) = delete;

  // The platform the program uses: with the clock that records into the trace.
  platform::Platform& Platform() { return platform_; }
  // The trace once started; null before, and when none is kept.
  WireTrace* Trace() const { return trace_.get(); }

  // Creates the trace file `name`, whose first line names `program`; from then on the clock
  // records into it. False, with `error` set as CreateWireTrace sets it, when the file is refused.
  bool Start(const std::string& name, std::string_view program, std::uint32_t& error);
  // Records the exit code and writes the trace out; nothing when no trace is kept.
  void End(int exitCode);

 private:
  TracedClock clock_;
  platform::Platform platform_;
  std::unique_ptr<WireTrace> trace_;
};

}  // namespace dl
