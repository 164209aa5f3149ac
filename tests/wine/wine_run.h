// Running the Windows build's programs under Wine from a test: the run's private prefix (made by
// wine_prefix.sh before the tests), its COM1 led to a pseudo-terminal through a link that the
// prefix maps as COM1, and the programs' paths.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace dl::test {

// download.exe, serial_conformance.exe: a program of the Windows build.
std::string WindowsProgram(const std::string& name);

// Options that run `exe` with `args` under the run's Wine prefix, headless and quiet; the program
// to start with them is WineLauncher().
ProcessOptions UnderWine(const std::string& exe, std::vector<std::string> args);
std::string WineLauncher();

// The link that the prefix maps as COM1.
std::string WineCom1Link();

// Leads Wine's COM1 to `device` (a pseudo-terminal's slave), replacing the link in one step.
void PointWineCom1At(const std::string& device);

// The Windows name of a Linux directory as a program under Wine sees it (Z:\tmp\...).
std::string WindowsPathOf(const std::string& directory);

}  // namespace dl::test
