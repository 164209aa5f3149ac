// Runs of the built program with a valid command line: against the simulated library on a
// pseudo-terminal the run ends with 0 and pauses only when /E asks for it; with a serial port that
// cannot be opened it ends with 1 and names the device.
#include <gtest/gtest.h>

#include <ostream>

#include "integration/library_files.h"
#include "support/library_session.h"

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
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const ProcessResult result =
      RunDownload({"/C7", "/F" + dir / "lib.lif"}, {{"DOWNLOAD_COM7", "/dev/no-such-serial-port"}});
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_TRUE(
      result.output.ends_with("Error opening port: /dev/no-such-serial-port\n"
                              "No such file or directory\n"))
      << result.output;
}

const std::string kPausePrompt = "Press Enter/Return Key to Exit Program\n";

struct Pause {
  const char* name;
  std::vector<std::string> args;
  bool pauses;
};

void PrintTo(const Pause& pause, std::ostream* out) {
  *out << pause.name;
}

class ValidCommandLine : public testing::TestWithParam<Pause> {};

// Standard input is closed, so a pause returns at once.
TEST_P(ValidCommandLine, EndsWithZeroAfterTheRunAndPausesOnlyWithE) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {}, GetParam().args);
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_FALSE(run.download.timedOut);
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  const std::string end =
      "COMMAND: Application Download[lib.lif] -> Board 'M'\r\n\r\n"
      "Issuing Run command.\n";
  EXPECT_TRUE(run.download.output.ends_with(end + (GetParam().pauses ? kPausePrompt : "")))
      << run.download.output;
  EXPECT_NE(run.report.find("library malformed 0\n"), std::string::npos) << run.report;
  EXPECT_NE(run.report.find("board M download DL at 0x00010000 "), std::string::npos) << run.report;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ValidCommandLine,
    testing::Values(Pause{"WithoutE", {"/C1", "/Flib.lif", "/M"}, false},
                    Pause{"WithE", {"/E", "/C", "1", "/Flib.lif", "/M"}, true}),
    [](const testing::TestParamInfo<Pause>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dl::test
