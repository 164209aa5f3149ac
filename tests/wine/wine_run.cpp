/*
 * Builds what tests need to start the Windows build's programs under Wine in the run's prefix.
 * UnderWine's args are meant for /usr/bin/env, which unsets the display variables and then runs
 * wine on the program. PointWineCom1At swaps the prefix's COM1 link to a new device in one rename.
 */
#include "wine/wine_run.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#ifndef DL_WINDOWS_BUILD_DIR
#error "DL_WINDOWS_BUILD_DIR must name the Windows build tree"
#endif
#ifndef DL_WINE_DIR
#error "DL_WINE_DIR must name the directory of the run's Wine prefix"
#endif

namespace dl::test {

std::string WindowsProgram(const std::string& name) {
  return std::string(DL_WINDOWS_BUILD_DIR) + "/" + name + ".exe";
}

std::string WineCom1Link() {
  return std::string(DL_WINE_DIR) + "/com1";
}

std::string WineLauncher() {
  return "/usr/bin/env";
}

ProcessOptions UnderWine(const std::string& exe, std::vector<std::string> args) {
  ProcessOptions options;
  // No display: Wine must not try to open windows on whatever display the test runs beside.
  options.args = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "wine", exe};
  options.args.insert(options.args.end(), args.begin(), args.end());
  // WINEDEBUG=-all silences Wine's debug channels, and an empty override value disables mscoree
  // and mshtml.
  options.env = {{"WINEPREFIX", std::string(DL_WINE_DIR) + "/prefix"},
                 {"WINEDEBUG", "-all"},
                 {"WINEDLLOVERRIDES", "mscoree,mshtml="}};
  return options;
}

void PointWineCom1At(const std::string& device) {
  const std::string link = WineCom1Link();
  const std::string next = link + ".next";
  // symlink fails when the name already exists, so a leftover link from an earlier run is removed
  // first.
  std::filesystem::remove(next);
  if (symlink(device.c_str(), next.c_str()) != 0 || rename(next.c_str(), link.c_str()) != 0)
    throw std::runtime_error("cannot point " + link + " at " + device);
}

std::string WindowsPathOf(const std::string& directory) {
  std::string path = "Z:" + std::filesystem::canonical(directory).string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace dl::test
