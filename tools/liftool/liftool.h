// liftool: lists LIF files, checks them by download's rules and makes them from a manifest, for the
// people who prepare and check images. Standard output receives the listing, the check and the
// result; errors and usage go to `err`.
#pragma once

#include <span>
#include <string>

#include "console/console.h"
#include "platform/platform.h"

namespace dl::lif {

// Runs one command (`args` without the program name) and returns the exit code: 0 done, 1 failed
// (for list also: the file was listed but is not a valid LIF; for check: a download would not use
// the file as it stands). Files are read and written through
// `files`, and the system's refusals explained through `system`, as download does.
int LiftoolMain(std::span<const std::string> args, platform::FileSystem& files,
                platform::System& system, Console& out, Console& err);

}  // namespace dl::lif
