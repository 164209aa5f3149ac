// What happens after the last option: the requests are checked, then the run's port is opened
// (the library work will come between its opening and its closing).
#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include "app_harness.h"

namespace dl::test {
namespace {

TEST(RunSequence, InvalidRequestsEndWithOneThroughTheExitRoutine) {
  AppHarness harness;
  // The read-only pass accepts these options; the two /S images clash only when RunSequence checks
  // the requests, and /E brings the exit prompt.
  ASSERT_EQ(harness.ReadOnly({"/O", "/S1a.img", "/S2b.img", "/E"}), Step::kGoOn);
  EXPECT_EQ(RunSequence(harness.run()), 1);
  EXPECT_EQ(harness.fake.terminal.output,
            "Error: More than one application image specified for a multi-board type.\n"
            "Press Enter/Return Key to Exit Program\n");
  // /O asked for an output file, but the rejection comes before it is created, and no file is left
  // open.
  EXPECT_EQ(harness.run().options.log, nullptr);
  EXPECT_TRUE(harness.fake.files.open.empty());
}

TEST(RunSequence, AValidCommandLineOpensTheChosenPortAndClosesIt) {
  AppHarness harness;
  // There is no /E here, so the run ends without a prompt and without reading the terminal; /C 2
  // selects COM2.
  const ProgramResult result = harness.RunProgram({"/F", "lib.lif", "/C", "2", "/G", "1024"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(harness.fake.terminal.reads, 0);
  EXPECT_EQ(harness.fake.serial.opens, 1);
  EXPECT_EQ(harness.fake.serial.openedDevice, "COM2");
  EXPECT_FALSE(harness.fake.serial.isOpen);
  EXPECT_EQ(harness.fake.serial.written, "");
}

TEST(RunSequence, APortThatCannotBeOpenedEndsTheRunWithOne) {
  AppHarness harness;
  // The open itself fails with system error 2. Without /C the port is COM1, and the error's system
  // text follows the port line.
  harness.fake.serial.openFailure = platform::SerialOpenFailure{platform::SerialOpenStep::kOpen, 2};
  const ProgramResult result = harness.RunProgram({"/F", "lib.lif", "/O", "/E"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Error opening port: COM1\n"
            "No such file or directory\n" +
                std::string(kPausePrompt));
  EXPECT_FALSE(harness.fake.serial.isOpen);
  EXPECT_TRUE(harness.fake.files.open.empty()) << "the log file is closed on the way out";
}

}  // namespace
}  // namespace dl::test
