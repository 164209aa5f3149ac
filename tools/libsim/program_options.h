// libsim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_image.h"
#include "platform/platform.h"
#include "scenario.h"

namespace dl::sim {

struct ProgramOptions {
  Scenario scenario;
  std::string link;          // a symbolic link to the slave end, made here
  std::string transcript;    // the transcript file
  std::string report;        // the report file; empty: standard output
  std::string scenarioFile;  // the file the scenario was read from; empty: none
  std::optional<std::uint32_t> idleExitSeconds;
  std::string exitAfter;  // a command word (either case): end once it has been answered
  bool help = false;

  // --make-image: write a board image file and end, instead of serving.
  std::string imageFile;
  ImageLayout image;
};

// Fills `options` from the arguments (without the program name); returns an error text for
// people, or an empty text. Scenario files are read here, through `files` (a regular file only;
// `system` explains a refusal). Texts from the command line or the file are quoted in an error at
// most 80 characters long.
std::string ParseProgramOptions(const std::vector<std::string>& args, ProgramOptions& options,
                                platform::FileSystem& files, platform::System& system);

std::string ProgramHelp();

}  // namespace dl::sim
