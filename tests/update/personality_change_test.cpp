// A board's personality given on its own, against the simulated library.
#include "update/personality_change.h"

#include <gtest/gtest.h>

#include "support/sim_line.h"

namespace dl::test {
namespace {

class PersonalityChange : public SimLineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void StartWith(std::vector<std::string> settings) {
    settings.insert(settings.begin(), EchoSetting(GetParam()));
    Start(settings);
  }
};

TEST_P(PersonalityChange, AnUnsetPersonalityIsWrittenAndReadBack) {
  StartWith({"app D 5.03.0011 0xffff"});
  EXPECT_EQ(ChangePersonality(line, BOARD_DISPLAY, 0, 0xF1FF), 0);
  EXPECT_EQ(TakeOutput(),
            "Changing 'D' board personality to 0xf1ff\n"
            "Received specific board ALIVE. \n"
            "Board personality is currently = 0xFFFF\n"
            "Board personality is now = 0xF1FF\n");
  EXPECT_EQ(model->Chain({'D', 0}, sim::Area::kApplication).personality, 0xF1FF);
  EXPECT_TRUE(TakeWritten().ends_with("CO 0\r\n\r\n\r\n"));
}

TEST_P(PersonalityChange, ASledIsNamedWithItsNumber) {
  StartWith({"app S4 5.03.0011 0xffff"});
  EXPECT_EQ(ChangePersonality(line, BOARD_DRIVE_SLED, 4, 0xF0FF), 0);
  EXPECT_TRUE(TakeOutput().starts_with("Changing 'S4' board personality to 0xf0ff\n"));
  EXPECT_EQ(model->Chain({'S', 4}, sim::Area::kApplication).personality, 0xF0FF);
}

TEST_P(PersonalityChange, UnsetMayBeWrittenAsUnset) {
  StartWith({"app M 5.03.0011 0xffff"});
  EXPECT_EQ(ChangePersonality(line, BOARD_MAIN, 0, 0xFFFF), 0);
}

TEST_P(PersonalityChange, ASetPersonalityIsRefusedWithoutAWrite) {
  StartWith({"app S1 5.03.0011 0xf0ff"});
  EXPECT_EQ(ChangePersonality(line, BOARD_DRIVE_SLED, 1, 0xF5FF), 1);
  EXPECT_EQ(TakeOutput(),
            "Changing 'S1' board personality to 0xf5ff\n"
            "Received specific board ALIVE. \n"
            "Board personality is currently = 0xF0FF\n"
            "Personality already set, must re-download\n"
            "the application using the -K option.\n");
  const std::string written = TakeWritten();
  EXPECT_EQ(written.find("WF"), std::string::npos);
  EXPECT_TRUE(written.ends_with("CO 0\r\n\r\n\r\n"));
}

TEST_P(PersonalityChange, AMissingBoardIsNotDisconnected) {
  StartWith({"absent S4"});
  EXPECT_EQ(ChangePersonality(line, BOARD_DRIVE_SLED, 4, 0xF0FF), 1);
  EXPECT_EQ(TakeOutput(),
            "Changing 'S4' board personality to 0xf0ff\n"
            "Did not receive specific board ALIVE.\n"
            "ChangePersonality: Cannot connect to board S4.\n");
  EXPECT_EQ(TakeWritten(), "CO S4\r\n");
}

INSTANTIATE_TEST_SUITE_P(Echo, PersonalityChange, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

}  // namespace
}  // namespace dl::test
