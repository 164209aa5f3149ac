// liftool: lists LIF files and makes them from a manifest, for the people who prepare and check
// images. Standard output receives the listing and the result; errors and usage go to `err`.
#pragma once

#include <span>
#include <string>

#include "console/console.h"
#include "platform/platform.h"

namespace dl::lif {

// Runs one command (`args` without the program name) and returns the exit code: 0 done, 1 failed
// (for list also: the file was listed but is not a valid LIF). Files are read and written through
// `files`, and the system's refusals explained through `system`, as download does.
int LiftoolMain(std::span<const std::string> args, platform::FileSystem& files,
                platform::System& system, Console& out, Console& err);

}  // namespace dl::lif
