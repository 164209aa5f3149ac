// The survey's whole exchange with the library: the serial number and personality prefix, the
// attach (restarting the library only when asked to), the library's identity, every board asked
// for, and the closing commands that send the library back to work. It never sends a memory write,
// a download command or an unlearn, and a reboot only when `reboot` is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/platform.h"
#include "serial/wire_trace.h"
#include "survey/survey_facts.h"

namespace dl {

struct SurveyRequest {
  std::optional<std::uint8_t> port = 1;  // COM<n>, numbered as download numbers them...
  std::string device;                    // ... or, when there is no number, the device itself
  std::vector<BoardSlot> boards;
  bool reboot = false;     // restart the library when its main board does not answer
  bool runCommand = true;  // end with the Run command
};

// Opens the port as download does, talks to the library and closes the port. One progress line
// per step and per board goes to `progress` as the survey goes; what the serial and monitor code
// say is kept and shown only for a step that ends the survey (it is then also in failureDetails).
// With a `trace`, the port is traced into it, and the trace is written out after each step and
// each board. A request to stop (platform.clock) ends the survey where it is: nothing more is
// sent, and the boards not yet read are left not asked.
Survey SurveyLibrary(platform::Platform& platform, Console& progress, const SurveyRequest& request,
                     WireTrace* trace = nullptr);

}  // namespace dl
