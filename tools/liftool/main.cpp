#include <string>
#include <vector>

#include "liftool.h"
#include "platform/host_platform.h"

namespace {

// Standard output and standard error through the platform's console: on Windows a console window
// gets UTF-16 and a pipe or a file UTF-8, as download's output does.
int Run(const std::vector<std::string>& args) {
  dl::platform::HostPlatform host;
  dl::Console out(host.Get().terminal);
  dl::Console err(host.ErrorStream());
  const int code = dl::lif::LiftoolMain(args, host.Get().files, host.Get().system, out, err);
  out.Flush();
  err.Flush();
  return code;
}

}  // namespace

#if defined(_WIN32)
// The command line in UTF-16: a file name outside the ANSI code page arrives whole.
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args = dl::platform::ArgumentsFromUtf16(argc, argv);
  if (!args.empty()) args.erase(args.begin());
  return Run(args);
}
#else
int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
#endif
