#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "survey/libinfo_main.h"

namespace {

int Run(const std::vector<std::string>& args) {
  dl::platform::HostPlatform host;
  return dl::LibinfoMain(host.Get(), host.ErrorStream(), args);
}

}  // namespace

#if defined(_WIN32)
// The command line in UTF-16: a file name outside the ANSI code page arrives whole.
int wmain(int argc, wchar_t** argv) {
  return Run(dl::platform::ArgumentsFromUtf16(argc, argv));
}
#else
int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
