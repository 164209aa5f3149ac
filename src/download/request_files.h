// The files a run's requests use: each read afresh for its request, and all of them looked at once
// before the library is contacted, so that a missing or unusable file never leaves the library
// attached and halted with half the work done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "download/run.h"

namespace dl {

// Reads the request's file (its own image, or the LIF) whole into `contents`. False after
// "Error opening (%s), Error: %d\n" (the name with the current directory in front of a relative
// one) and the system's text when it cannot be read.
bool ReadRequestFile(Run& run, const std::string& name, bool ownFile,
                     std::vector<std::uint8_t>& contents);

// Reads every file the boot and application passes will read, and checks each own image as its
// pass would (not longer than the limit, not empty). False after the message the pass would print
// and a line that names the file; the caller ends the run with exit code 1 before it opens the
// port.
bool CheckRequestFiles(Run& run);

}  // namespace dl
