// The optional log file: created or replaced in the current directory, held exclusively for the
// whole run, and written line by line straight through to the system.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

inline constexpr const char* kLogFileName = "DL_ApplOutput.txt";

// The new log file, or nullptr after SayLogFileNotCreated; `error` then holds the system's reason
// (FileSystem::CreateExclusive).
std::unique_ptr<platform::WritableFile> CreateOutputFile(Console& console,
                                                         platform::FileSystem& files,
                                                         std::uint32_t& error);

// "Cannot create download output file (%s).\n" with the log file's name behind the current
// directory.
void SayLogFileNotCreated(Console& console, platform::FileSystem& files);

// True when the log file was refused because something else than a regular file stands in its
// place: a symbolic link (through which we would empty another file), a FIFO or a device. Unlike
// missing permissions, that is never what the operator meant.
bool IsRefusedLogName(std::uint32_t error);

// Writes `text` as it is, then CR LF. A failed write is ignored: the log never stops a run.
void WriteLogLine(platform::WritableFile& log, std::string_view text);

}  // namespace dl
