// Attaching to the simulated library: the main board answers, or the library is restarted.
#include "monitor/library_attach.h"

#include <gtest/gtest.h>

#include "support/sim_line.h"

namespace dl::test {
namespace {

constexpr std::string_view kAttachStart =
    "Attempting to communicate with library...\n"
    "Disconnecting from Main ...\n"
    "Connecting to Main ...\n";

class Attach : public SimLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Attach, AMainBoardThatAnswersIsAttachedWithoutAReboot) {
  Start({EchoSetting(GetParam())});
  EXPECT_EQ(AttachLibrary(line), AttachResult::kAttached);
  EXPECT_EQ(TakeOutput(), std::string(kAttachStart) + "Received specific board ALIVE. \n");
  EXPECT_EQ(TakeWritten(), "CO 0\r\n\r\n\r\nCO M \r\n\r\n\r\n");
  EXPECT_EQ(fake.serial.timeouts, (std::vector<std::uint32_t>{6000, 60000}));
  EXPECT_EQ(model->Reboots(), 0);
  EXPECT_EQ(model->Routed(), (sim::BoardId{'M', 0}));
}

TEST_P(Attach, AQuietMainBoardGetsTheLibraryRestarted) {
  Start({EchoSetting(GetParam()), "main_no_connect until_reboot"});
  EXPECT_EQ(AttachLibrary(line), AttachResult::kAttached);
  EXPECT_EQ(TakeOutput(), std::string(kAttachStart) +
                              "Did not receive specific board ALIVE.\n"
                              "Sending reboot cmd...\n"
                              "Waiting for ALIVE message...\n"
                              "If processing does not continue after 20 seconds, cycle power on "
                              "the library.\n"
                              "Command will timeout if it does not connect to library.\n"
                              "Received the library ALIVE string.\n");
  EXPECT_EQ(TakeWritten(), "CO 0\r\n\r\n\r\nCO M \r\nreboot\r\n\n\n\n");
  EXPECT_EQ(model->Reboots(), 1);
  // The read time-out is back at a minute before the reboot is waited for.
  EXPECT_EQ(fake.serial.timeouts, (std::vector<std::uint32_t>{6000, 60000}));
}

TEST_P(Attach, ALibraryThatNeverGreetsAgainFailsTheAttach) {
  Start({EchoSetting(GetParam()), "main_no_connect always", "reboot_never_greets on"});
  EXPECT_EQ(AttachLibrary(line), AttachResult::kFailed);
  const std::string output = TakeOutput();
  EXPECT_TRUE(
      output.ends_with("Command will timeout if it does not connect to library.\n"
                       "Error attaching to library\n"
                       "Please turn off library, run command again, then power on "
                       "library\n"))
      << output;
  EXPECT_EQ(output.find("Received the library ALIVE string."), std::string::npos);
}

// The attach without its fallback: a quiet main board is reported, and the library is left as it
// was, never restarted.
TEST_P(Attach, ConnectingTheMainBoardAloneNeverRestartsTheLibrary) {
  Start({EchoSetting(GetParam()), "main_no_connect until_reboot"});
  EXPECT_FALSE(ConnectMainBoard(line));
  EXPECT_EQ(TakeOutput(), std::string(kAttachStart) + "Did not receive specific board ALIVE.\n");
  EXPECT_EQ(TakeWritten(), "CO 0\r\n\r\n\r\nCO M \r\n");
  EXPECT_EQ(model->Reboots(), 0);
  EXPECT_EQ(fake.serial.timeouts, (std::vector<std::uint32_t>{6000, 60000}));

  // Asked for, the restart follows on its own and brings the main board back.
  EXPECT_TRUE(RebootLibrary(line));
  EXPECT_EQ(TakeWritten(), "reboot\r\n\n\n\n");
  EXPECT_EQ(model->Reboots(), 1);
  EXPECT_TRUE(ConnectMainBoard(line));
}

INSTANTIATE_TEST_SUITE_P(Echo, Attach, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

}  // namespace
}  // namespace dl::test
