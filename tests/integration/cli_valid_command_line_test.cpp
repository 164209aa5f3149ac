// Runs of the built program with a valid command line: the run goes on past the options and opens
// the serial port that DOWNLOAD_COM<n> names (here the slave of a pseudo-terminal the test holds).
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/pty.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

const std::string kPausePrompt = "Press Enter/Return Key to Exit Program\n";

ProcessResult RunDownload(std::vector<std::string> args,
                          std::vector<std::pair<std::string, std::string>> env) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  options.timeout = 10s;
  return RunProcess(DownloadBinary(), options);
}

class ValidCommandLine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(line.ok()); }
  Pty line;
};

TEST_F(ValidCommandLine, OpensThePortItIsGivenAndEndsWithZeroWithoutPause) {
  const ProcessResult result = RunDownload({"-f", "lib.lif", "/C", "2", "/G16384", "/a"},
                                           {{"DOWNLOAD_COM2", line.slavePath()}});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output.find(kPausePrompt), std::string::npos) << result.output;
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
  EXPECT_EQ(line.Drain(20), "") << "nothing is sent before the library work exists";
}

TEST_F(ValidCommandLine, TheFreezeOptionKeepsThePause) {
  const ProcessResult result =
      RunDownload({"/E", "/F", "../images/lib.LIF"}, {{"DOWNLOAD_COM1", line.slavePath()}});
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(result.output.ends_with(kPausePrompt)) << result.output;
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
