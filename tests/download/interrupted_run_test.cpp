// Whole runs that are asked to stop (a signal, a console control event) in virtual time: the run
// unwinds without sending anything more to the library, says which board was being written and
// what to do next, on the console and in the log, closes the port and ends with 128 plus the
// signal's number.
#include <gtest/gtest.h>

#include <algorithm>

#include "library_run.h"
#include "support/line_ends.h"

namespace dl::test {
namespace {

const std::string kNothingMoreSent =
    "Nothing more was sent to the library, nor \"SS 0\" and the Run command if they had not gone "
    "yet. Run download again to carry out what is left.\n";

std::string SledAdvice(const std::string& command) {
  return "Board 'S3' may hold part of the new image, whose version text may already read as "
         "current: a run that asks the board's version first could skip it.\n"
         "Write it again without that question: " +
         command + "\n";
}

struct SignalCase {
  const char* name;
  int signal;
  int exitCode;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class StopDuringADownload : public testing::TestWithParam<SignalCase> {};

TEST_P(StopDuringADownload, NamesTheBoardSendsNothingMoreAndEndsWith128PlusTheSignal) {
  LibraryRun run;
  run.Set("app M 5.03.0012");
  // Well into the third sled's download: its download command went out, and some of its requests
  // were answered.
  run.fake.serial.stopAfterWriting =
      fake::FakeSerialPorts::StopAfterWriting{"DL S3", 200, GetParam().signal};
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, GetParam().exitCode);

  const std::string account =
      "Interrupted by test signal " + std::to_string(GetParam().signal) +
      " while board 'S3' was being written: its download did not finish.\n" +
      SledAdvice("download /F lib.lif /S3 /KS30xF0FF") + kNothingMoreSent;
  EXPECT_TRUE(result.output.ends_with(account)) << result.output;
  // No summary, no closing commands, no pause: the operator asked the program to end.
  EXPECT_EQ(result.output.find("All Commands Complete"), std::string::npos);
  EXPECT_EQ(result.output.find("Press Enter"), std::string::npos);
  EXPECT_EQ(result.output.find("Board 'S4'"), std::string::npos);
  // The log: the board that was not needed, then the same account; S3 is not logged as failed.
  EXPECT_EQ(run.Log(),
            "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'M' not needed.  "
            "Skipping board.\r\n" +
                WithCrLf(account));

  // Nothing reached the library after the stop; the port is closed.
  const std::vector<std::string> library = run.CommandsTo("library");
  EXPECT_EQ(std::count(library.begin(), library.end(), "SS 0 "), 0);
  EXPECT_EQ(std::count(library.begin(), library.end(), "RU"), 0);
  EXPECT_TRUE(run.CommandsTo("S4").empty());
  const std::vector<std::string> sled = run.CommandsTo("S3");
  ASSERT_FALSE(sled.empty());
  EXPECT_TRUE(sled.back().starts_with("DL")) << sled.back();
  EXPECT_FALSE(run.model->Memory({'S', 3}).WrittenRanges().empty());
  EXPECT_EQ(run.Version({'S', 2}), "5.03.0012") << "the sled before is done";
  EXPECT_FALSE(run.fake.serial.isOpen);
  EXPECT_EQ(run.fake.serial.closes, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, StopDuringADownload,
                         testing::Values(SignalCase{"Interrupt", 2, 130},
                                         SignalCase{"Terminate", 15, 143},
                                         SignalCase{"HangUp", 1, 129}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(StopRequest, BeforeAnyBoardSaysNoBoardWasBeingWritten) {
  LibraryRun run;
  // While the serial number is asked for.
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"ver", 3, 2};
  const ProgramResult result = run.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_TRUE(result.output.starts_with("Attempting to get Library's Info...\n")) << result.output;
  EXPECT_TRUE(result.output.ends_with(
      "Interrupted by test signal 2; no board was being written.\n" + kNothingMoreSent))
      << result.output;
  EXPECT_EQ(result.output.find("COMMAND:"), std::string::npos);
  EXPECT_EQ(run.Log(), WithCrLf("Interrupted by test signal 2; no board was being written.\n" +
                                kNothingMoreSent));
  EXPECT_TRUE(run.CommandsTo("M").empty());
  EXPECT_FALSE(run.fake.serial.isOpen);
}

TEST(StopRequest, AfterTheLastBoardSkipsTheSummaryAndTheClosingCommands) {
  // The board's disconnect is the last "CO 0" before the closing commands; a run without a stop
  // tells which one that is.
  std::size_t disconnects = 0;
  {
    LibraryRun whole;
    ASSERT_EQ(whole.Run({"/F", "lib.lif", "/D"}).exitCode, 0);
    const std::string written = whole.fake.serial.written;
    disconnects = Occurrences(written.substr(0, written.rfind("SS 0")), "CO 0");
  }
  LibraryRun run;
  // Right after the board is disconnected, before the pause that follows a download ends.
  run.fake.serial.stopAfterWriting =
      fake::FakeSerialPorts::StopAfterWriting{"CO 0", 0, 15, disconnects};
  const ProgramResult result = run.Run({"/F", "lib.lif", "/D"});
  EXPECT_EQ(result.exitCode, 143);
  EXPECT_TRUE(
      result.output.ends_with("End DL...\nPreserving current personality.\n"
                              "Interrupted by test signal 15; no board was being "
                              "written.\n" +
                              kNothingMoreSent))
      << result.output;
  EXPECT_EQ(run.Version({'D', 0}), "5.03.0012");
  const std::vector<std::string> library = run.CommandsTo("library");
  EXPECT_EQ(std::count(library.begin(), library.end(), "SS 0 "), 0);
}

TEST(StopRequest, AnOwnImageBoardIsNamedWithTheCommandThatWritesItsFileAgain) {
  LibraryRun run;
  run.fake.files.files["my sled.img"] = ApplicationImage('S', "7.00.0001", 0xFFFF, 99);
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"DL S3", 50, 2};
  const ProgramResult result = run.Run({"/C4", "/G1024", "/S3my sled.img"});
  EXPECT_EQ(result.exitCode, 130);
  EXPECT_NE(result.output.find(SledAdvice("download /C4 /G1024 '/S3my sled.img'")),
            std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace dl::test
