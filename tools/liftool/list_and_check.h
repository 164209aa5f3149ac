// liftool's commands that look at an existing LIF file (made by anything): list shows what it
// holds, check what a download makes of it.
#pragma once

#include <string>

#include "console/console.h"
#include "tool_files.h"

namespace dl::lif {

// The listing as download prints it, each entry followed by notes on whether a download ever reads
// it and on its stored checksum; then what is wrong with the file's layout. 0, or 1 when the file
// cannot be read or is not a valid LIF.
int ListLif(ToolFiles& files, const std::string& path, Console& out, Console& err);

// One line for each rule of a download that the file breaks, naming the entry and what a download
// does with it, and a last line with the verdict. 0 when a download can use the file as it
// stands, 1 otherwise or when it cannot be read.
int CheckLif(ToolFiles& files, const std::string& path, Console& out, Console& err);

}  // namespace dl::lif
