// Runs of the built program with a valid command line. The run goes on past the options here, so
// these are the runs that meet the serial port once the library work follows the checks.
#include <gtest/gtest.h>

#include "support/process.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

const std::string kPausePrompt = "Press Enter/Return Key to Exit Program\n";

ProcessResult RunDownload(std::vector<std::string> args) {
  ProcessOptions options;
  options.args = std::move(args);
  options.timeout = 10s;
  return RunProcess(DownloadBinary(), options);
}

TEST(ValidCommandLine, EndsWithZeroAndNoPause) {
  const ProcessResult result = RunDownload({"-f", "lib.lif", "/C", "2", "/G16384", "/a"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.find(kPausePrompt), std::string::npos) << result.output;
}

TEST(ValidCommandLine, TheFreezeOptionKeepsThePause) {
  const ProcessResult result = RunDownload({"/E", "/F", "../images/lib.LIF"});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(result.output.ends_with(kPausePrompt)) << result.output;
}

}  // namespace
}  // namespace dl::test
