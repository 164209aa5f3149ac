// The commands to the library as a whole: unlearn, Run and "SS 0".
#include "monitor/library_commands.h"

#include <gtest/gtest.h>

#include "serial/com_line_fixture.h"
#include "support/sim_line.h"

namespace dl::test {
namespace {

// Each test runs twice against the simulated library, with the echo setting on and then off, so
// the expected output and written bytes must hold in both cases.
class Unlearning : public SimLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Unlearning, ALibraryThatAnswersIsToldSoAndCounted) {
  Start({EchoSetting(GetParam())});
  EXPECT_EQ(Unlearn(line), UnlearnAnswer::kConfirmed);
  EXPECT_EQ(TakeOutput(), "Performing unlearn command.\nGot expected unlearn response.\n");
  // The same bytes go out whether or not the library echoes: the command line followed by two more
  // line ends.
  EXPECT_EQ(TakeWritten(), "unlearn\r\n\r\n\r\n");
  EXPECT_EQ(model->Unlearns(), 1);
}

INSTANTIATE_TEST_SUITE_P(Echo, Unlearning, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

using LibraryCommands = ComLineTest;

// The scripted peer sends nothing here, so Unlearn gives up and returns kUnanswered, yet it writes
// the same bytes as an answered unlearn.
TEST_F(LibraryCommands, AnUnansweredUnlearnFailsWithinItsLimit) {
  Open();
  EXPECT_EQ(Unlearn(line), UnlearnAnswer::kUnanswered);
  EXPECT_EQ(fake.terminal.output,
            "Performing unlearn command.\n"
            "Timed out, did not get expected unlearn response.\n");
  EXPECT_EQ(fake.serial.written, "unlearn\r\n\r\n\r\n");
}

// The reply line arrives but no prompt follows it: the answer still counts as confirmed, only the
// command itself is written, and the prompt's time-out message has no line end of its own.
TEST_F(LibraryCommands, AnUnlearnWithoutItsPromptStillCountsAndLeavesTheLineOpen) {
  peer.Send("Resetting learned positions... done\r\n");
  Open();
  EXPECT_EQ(Unlearn(line), UnlearnAnswer::kConfirmed);
  EXPECT_EQ(fake.terminal.output,
            "Performing unlearn command.\n"
            "Got expected unlearn response.\n"
            "Timed out - did not get Monitor keyword.");
  EXPECT_EQ(fake.serial.written, "unlearn\r\n");
}

// Run goes out as two writes, the command and then two line ends, and neither call reads anything
// back.
TEST_F(LibraryCommands, RunAndSs0AreSentAndNothingIsAwaited) {
  Open();
  SendRun(line);
  SendSS0(line);
  EXPECT_EQ(fake.serial.writes, (std::vector<std::string>{"RU\r\n", "\r\n\r\n", "SS 0 \r\n"}));
  EXPECT_EQ(fake.serial.reads, 0);
}

}  // namespace
}  // namespace dl::test
