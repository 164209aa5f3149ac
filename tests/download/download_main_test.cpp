// Whole runs through the entry function on the fake platform: the start-up lines, the pause at
// exit, the option E and the log file's life.
#include "download/download_main.h"

#include <gtest/gtest.h>

#include "app_harness.h"

namespace dl::test {
namespace {

const std::string kBanner =
    "\n"
    "OMT 4712 LUN-1 OMT LTO Application Serial Download Utility\n"
    "PN: 52-1180-03, Version 1.53.0001  (Windows NT 4.0 / Windows 2000)\n"
    "Copyright (c) OMT.  All rights reserved.\n"
    "\n";

TEST(StartUp, BannerThenPriorityThenPlatformLine) {
  AppHarness harness;
  // The fake refuses the priority change with code 0x20, which is printed zero-padded to eight hex
  // digits as 0x00000020, after the banner and before the platform line; the missing file for M
  // then ends the run with exit code 1.
  harness.fake.system.priority = {false, 0x20};
  EXPECT_EQ(harness.RunProgram({"/M"}).exitCode, 1);
  EXPECT_EQ(harness.fake.terminal.output,
            kBanner + "Cannot set priority class: 0x00000020\n" + std::string(kFakePlatformLine) +
                "Error: No file specified for 'M' Application image download.\n");
}

// A command line holding only the program name ends with exit code 1; zero terminal reads show
// that nothing waited for Enter.
TEST(StartUp, NoArgumentsAsksForAFileAndDoesNotPause) {
  AppHarness harness;
  const ProgramResult result = harness.RunProgram({});
  EXPECT_EQ(result.output, "Error: No filename specifier provided.\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(harness.fake.terminal.reads, 0);
}

// The pause at exit: on while the options are read, kept afterwards only by E, and never on
// Win32s or Windows 95/98.
struct PauseCase {
  // Also the case's name in the test listing, through PrintTo and the name generator of the
  // instantiation.
  const char* name;
  // The first OsVersion field; the other version numbers stay fixed, so only this value decides
  // the pause.
  std::int32_t platformId;
  std::vector<std::string> args;
  bool pauses;
};

// Prints only the name, so gtest failure messages show the case rather than the struct's bytes.
void PrintTo(const PauseCase& c, std::ostream* out) {
  *out << c.name;
}

class PauseAtExit : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseAtExit, FollowsTheFreezeOptionAndThePlatform) {
  AppHarness harness;
  harness.fake.system.osVersion = platform::OsVersion{GetParam().platformId, 5, 0, 2195, "", ""};
  // Typed-ahead keys and two lines of input let the test see whether a pause discarded the keys
  // once and read just one character.
  harness.fake.terminal.typedAhead = "keys pressed during the run";
  harness.fake.terminal.input = "\nmore";
  const std::vector<std::string> all = WithProgramName(GetParam().args);
  DownloadMain(harness.fake.Get(), all);
  const std::string& output = harness.fake.terminal.output;
  if (GetParam().pauses) {
    EXPECT_TRUE(output.ends_with(kPausePrompt)) << output;
    EXPECT_EQ(harness.fake.terminal.discards, 1);
    EXPECT_EQ(harness.fake.terminal.typedAhead, "");
    EXPECT_EQ(harness.fake.terminal.input, "more");  // one character read: the Enter key
    EXPECT_GE(harness.fake.terminal.flushes, 1);
  } else {
    // Without a pause the prompt never appears, nothing is read and nothing is discarded, so the
    // typed-ahead text and the input stay untouched.
    EXPECT_EQ(output.find(kPausePrompt), std::string::npos) << output;
    EXPECT_EQ(harness.fake.terminal.reads, 0);
    EXPECT_EQ(harness.fake.terminal.discards, 0);
  }
}

// E with its argument keeps the pause through the later /M error, while /M alone fails after the
// options are read and does not pause; ids 3 and -1 pause like 2, and only 0 and 1 never do.
INSTANTIATE_TEST_SUITE_P(
    Runs, PauseAtExit,
    ::testing::Values(PauseCase{"NtOptionError", 2, {"/Z"}, true},
                      PauseCase{"NtUsage", 2, {"/?"}, true},
                      PauseCase{"NtFreezeKeptForValidation", 2, {"/E", "word", "/M"}, true},
                      PauseCase{"NtValidationWithoutFreeze", 2, {"/M"}, false},
                      PauseCase{"UnknownPlatformPauses", 3, {"/Z"}, true},
                      PauseCase{"NegativePlatformPauses", -1, {"/Z"}, true},
                      PauseCase{"Win32sNeverPauses", 0, {"/Z"}, false},
                      PauseCase{"Windows9xNeverPauses", 1, {"/?"}, false}),
    [](const ::testing::TestParamInfo<PauseCase>& info) { return info.param.name; });

TEST(StartUp, WithoutAPlatformAnswerThereIsNoPlatformLineAndNoPause) {
  AppHarness harness;
  // With no version answer no platform line is printed, so the error follows the banner directly
  // and no pause prompt ends the output.
  harness.fake.system.osVersion = std::nullopt;
  const std::vector<std::string> all = WithProgramName({"/Z"});
  EXPECT_EQ(DownloadMain(harness.fake.Get(), all), 1);
  EXPECT_EQ(harness.fake.terminal.output, kBanner + "Error: Argument '/Z' not recognized\n");
}

TEST(FreezeOption, IsRefusedOnWindows9xAfterThirtySecondsWithoutTheExitRoutine) {
  // Both letter cases are refused alike; the refusal follows the platform line on the same line,
  // and the /M after it adds no message, so the run ends at this option.
  for (const char* letter : {"/E", "/e"}) {
    AppHarness harness;
    harness.fake.system.osVersion = platform::OsVersion{1, 4, 10, 1998, " A ", ""};
    const std::vector<std::string> all = WithProgramName({"/O", letter, "/M"});
    EXPECT_EQ(DownloadMain(harness.fake.Get(), all), 1);
    EXPECT_EQ(harness.fake.terminal.output,
              kBanner +
                  "Microsoft Windows 98 The -e option is not available for Windows 95/98 "
                  "systems.\n");
    // One sleep of 30000 and zero reads: the run waits on the clock instead of the Enter key.
    EXPECT_EQ(harness.fake.clock.sleeps, std::vector<std::uint32_t>{30000});
    EXPECT_EQ(harness.fake.terminal.reads, 0);
  }
}

TEST(LogFile, IsCreatedEmptyAndClosedAtTheEnd) {
  AppHarness harness;
  // /O creates DL_ApplOutput.txt empty even though /M then fails with exit code 1; an empty open
  // set shows it was closed.
  const ProgramResult result = harness.RunProgram({"/O", "/M"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(harness.fake.files.written.at("DL_ApplOutput.txt"), "");
  EXPECT_TRUE(harness.fake.files.open.empty());
}

TEST(LogFile, IsClosedWhenAnOptionFails) {
  AppHarness harness;
  // The failing /G option comes after /O, so the log already exists and must still be closed on
  // this early exit.
  EXPECT_EQ(harness.RunProgram({"/O", "/G", "1"}).exitCode, 1);
  EXPECT_TRUE(harness.fake.files.written.contains("DL_ApplOutput.txt"));
  EXPECT_TRUE(harness.fake.files.open.empty());
}

TEST(StartUp, ManyRunsInOneProcessShareNothing) {
  // A fresh harness on each pass; the second pass gives the same single error only if nothing
  // survives DownloadMain between runs.
  for (int i = 0; i < 2; ++i) {
    AppHarness harness;
    // Were the LIF name or the lists left from the run before, this would be a second LIF file.
    EXPECT_EQ(harness.RunProgram({"/F", "a.lif", "/M", "/m"}).output,
              "Error: Duplicate entry specified for the 'm' option.\n" + std::string(kPausePrompt));
  }
}

}  // namespace
}  // namespace dl::test
