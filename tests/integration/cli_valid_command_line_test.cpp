// Runs of the built program with a valid command line whose serial port cannot be opened.
#include <gtest/gtest.h>

#include "support/process.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

ProcessResult RunDownload(std::vector<std::string> args,
                          std::vector<std::pair<std::string, std::string>> env) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  options.timeout = 10s;
  return RunProcess(DownloadBinary(), options);
}

TEST(MissingPort, EndsWithTheOpenFailureNamingTheDeviceAndTheSystemText) {
  const ProcessResult result =
      RunDownload({"/C7", "/F", "lib.lif"}, {{"DOWNLOAD_COM7", "/dev/no-such-serial-port"}});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(
      result.output.ends_with("Error opening port: /dev/no-such-serial-port\n"
                              "No such file or directory\n"))
      << result.output;
}

}  // namespace
}  // namespace dl::test
