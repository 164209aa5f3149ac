#include <cstdio>
#include <string>
#include <vector>

#include "liftool.h"
#include "platform/host_platform.h"
#include "stdio_terminal.h"

int main(int argc, char** argv) {
  dl::lif::StdioTerminal standardOutput(stdout);
  dl::lif::StdioTerminal standardError(stderr);
  dl::Console out(standardOutput);
  dl::Console err(standardError);
  const std::vector<std::string> args(argv + 1, argv + argc);
  dl::platform::HostPlatform host;
  const int code = dl::lif::LiftoolMain(args, host.Get().files, host.Get().system, out, err);
  out.Flush();
  err.Flush();
  return code;
}
