// The built program run from a shell: exit codes, the pause at exit with standard input closed or
// empty, and the log file in the working directory. None of these runs reaches the serial port.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

const std::string kBannerStart =
    "\nOMT 4712 LUN-1 OMT LTO Application Serial Download Utility\n"
    "PN: 52-1180-03, Version 1.53.0001  (Windows NT 4.0 / Windows 2000)\n";
const std::string kPausePrompt = "Press Enter/Return Key to Exit Program\n";

// Input std::nullopt gives the run a closed standard input, and an empty string gives it an empty
// one; the 10 s timeout turns a pause that waits for a key into timedOut instead of a hung test.
ProcessResult RunDownload(std::vector<std::string> args, std::optional<std::string> input,
                          const std::string& directory = "") {
  ProcessOptions options;
  options.args = std::move(args);
  options.stdinText = std::move(input);
  options.workingDirectory = directory;
  options.timeout = 10s;
  return RunProcess(DownloadBinary(), options);
}

// The run stops before any pause: the whole output is the banner, the system's line and the error,
// and the prompt appears nowhere.
TEST(CommandLine, NoArgumentsAsksForAFileAndEndsWithOneWithoutPause) {
  const ProcessResult result = RunDownload({}, std::nullopt);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.output.starts_with(kBannerStart)) << result.output;
  // The system names itself on the line before the first message.
  EXPECT_TRUE(result.output.ends_with(")\nError: No filename specifier provided.\n"))
      << result.output;
  EXPECT_EQ(result.output.find(kPausePrompt), std::string::npos);
}

TEST(CommandLine, UsagePausesAndEndsWithZeroWhenStandardInputIsClosed) {
  // Usage ends in a pause, but with standard input closed it must return at once: not timed out,
  // exit 0, prompt last.
  const ProcessResult result = RunDownload({"/?"}, std::nullopt);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.output.find("Usage:\ndownload /[Option1] /[Option2]... /[OptionN]\n"),
            std::string::npos);
  EXPECT_TRUE(result.output.ends_with("Display Usage info\n" + kPausePrompt)) << result.output;
}

// Each input gives the same ending: an empty input, a lone newline and several typed lines all end
// the pause with exit 1.
TEST(CommandLine, AnOptionErrorPausesAndEndsWithOneOnEmptyInput) {
  for (const std::optional<std::string>& input :
       {std::optional<std::string>(""), std::optional<std::string>("\n"),
        std::optional<std::string>("typed\nlines\n")}) {
    // 0x200 is 512, within range, yet it is refused because the value is not written in decimal.
    const ProcessResult result = RunDownload({"/G", "0x200"}, input);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.ends_with(
        "Invalid block size value 0x200.  Value must be in decimal notation.\n"
        "You must specify a block size that is greater or equal to 512 bytes and less than or "
        "equal to 16384 bytes.\n" +
        kPausePrompt))
        << result.output;
  }
}

// The earlier text is gone afterwards, so opening the log empties an existing file even when the
// run then fails for a missing /M file name.
TEST(CommandLine, LogFileIsCreatedEmptyInTheWorkingDirectory) {
  TempDir dir;
  dir.Write("DL_ApplOutput.txt", "left from an earlier run");
  const ProcessResult result = RunDownload({"/O", "/M"}, std::nullopt, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(
      result.output.ends_with("Error: No file specified for 'M' Application image download.\n"))
      << result.output;
  ASSERT_TRUE(std::filesystem::exists(dir / "DL_ApplOutput.txt"));
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), "");
}

// The lowercase /o opens the log first; /O then cannot create it, and parsing still goes on to
// reject /Z before the pause.
TEST(CommandLine, ASecondLogOptionIsRefusedWhileTheFirstHoldsTheFile) {
  TempDir dir;
  const ProcessResult result = RunDownload({"/o", "/O", "/Z"}, std::nullopt, dir.path());
  EXPECT_EQ(result.exitCode, 1);
  // The message names the resolved path, so the expected text uses the canonical directory rather
  // than dir.path().
  EXPECT_TRUE(result.output.ends_with("Cannot create download output file (" +
                                      std::filesystem::canonical(dir.path()).string() +
                                      "/DL_ApplOutput.txt).\n"
                                      "Could not create output file, check permissions.\n"
                                      "Error: Argument '/Z' not recognized\n" +
                                      kPausePrompt))
      << result.output;
  // The file made by the first log option stays after the refusal.
  EXPECT_TRUE(std::filesystem::exists(dir / "DL_ApplOutput.txt"));
}

}  // namespace
}  // namespace dl::test
