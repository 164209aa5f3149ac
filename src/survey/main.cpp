#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "survey/libinfo_main.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  dl::platform::HostPlatform host;
  return dl::LibinfoMain(host.Get(), host.ErrorStream(), args);
}
