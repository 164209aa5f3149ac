/*
 * Copies argv into strings and hands them, with the host platform, to DownloadMain.
 */
#include <string>
#include <vector>

#include "download/download_main.h"
#include "platform/host_platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  dl::platform::HostPlatform host;
  return dl::DownloadMain(host.Get(), args);
}
