// The optional log file: created or replaced in the current directory, held exclusively for the
// whole run, and written line by line straight through to the system.
#pragma once

#include <memory>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

inline constexpr const char* kLogFileName = "DL_ApplOutput.txt";

// The new log file, or nullptr after printing "Cannot create download output file (%s\%s).\n".
std::unique_ptr<platform::WritableFile> CreateOutputFile(Console& console,
                                                         platform::FileSystem& files);

// Writes `text` as it is, then CR LF. A failed write is ignored: the log never stops a run.
void WriteLogLine(platform::WritableFile& log, std::string_view text);

}  // namespace dl
