// A board's personality given on its own, against the simulated library.
#include "update/personality_change.h"

#include <gtest/gtest.h>

#include <tuple>

#include "support/occurrences.h"
#include "support/sim_line.h"

namespace dl::test {
namespace {

// A board that greets: what it is told, what it holds afterwards, and that it is disconnected.
struct ChangeCase {
  const char* name;
  std::vector<std::string> settings;  // the board's image, and any fault
  BoardSlot board;
  std::uint16_t value;
  PersonalityChange result;
  std::string output;  // after "Changing ..." and the greeting
  std::uint16_t held;  // the board's application personality afterwards
  std::size_t writes;  // "WF" commands sent
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
  *out << c.name;
}

class PersonalityChangeTable : public SimLineTest,
                               public ::testing::WithParamInterface<std::tuple<ChangeCase, bool>> {
};

TEST_P(PersonalityChangeTable, WritesOnlyAnUnsetPersonalityAndReadsItBack) {
  const auto& [c, echo] = GetParam();
  std::vector<std::string> settings = c.settings;
  settings.insert(settings.begin(), EchoSetting(echo));
  Start(settings);
  EXPECT_EQ(ChangePersonality(line, c.board, c.value), c.result);
  const std::string name = std::string(1, BoardWireName(c.board.type, 0)[0]) +
                           (c.board.number != 0 ? std::to_string(c.board.number) : "");
  EXPECT_EQ(TakeOutput(), Format("Changing '%s' board personality to 0x%x\n", name.c_str(),
                                 static_cast<unsigned>(c.value)) +
                              "Received specific board ALIVE. \n" + c.output);
  EXPECT_EQ(
      model->Chain({BoardWireName(c.board.type, 0)[0], c.board.number}, sim::Area::kApplication)
          .personality,
      c.held);
  const std::string written = TakeWritten();
  EXPECT_EQ(Occurrences(written, "WF "), c.writes) << written;
  // Disconnected whatever came of it (the blank lines follow an echo that was recognised).
  EXPECT_TRUE(written.ends_with("CO 0\r\n\r\n\r\n") || written.ends_with("CO 0\r\n")) << written;
  EXPECT_EQ(model->Routed(), std::nullopt);
}

const ChangeCase kChanges[] = {
    {"AnUnsetPersonalityIsWrittenAndReadBack",
     {"app D 5.03.0011 0xffff"},
     {BOARD_DISPLAY, 0},
     0xF1FF,
     PersonalityChange::kChanged,
     "Board personality is currently = 0xFFFF\nBoard personality is now = 0xF1FF\n",
     0xF1FF,
     2},
    {"ASledIsNamedWithItsNumber",
     {"app S4 5.03.0011 0xffff"},
     {BOARD_DRIVE_SLED, 4},
     0xF0FF,
     PersonalityChange::kChanged,
     "Board personality is currently = 0xFFFF\nBoard personality is now = 0xF0FF\n",
     0xF0FF,
     2},
    {"UnsetMayBeWrittenAsUnset",
     {"app M 5.03.0011 0xffff"},
     {BOARD_MAIN, 0},
     0xFFFF,
     PersonalityChange::kChanged,
     "Board personality is currently = 0xFFFF\nBoard personality is now = 0xFFFF\n",
     0xFFFF,
     2},
    {"ASetPersonalityIsRefusedWithoutAWrite",
     {"app S1 5.03.0011 0xf0ff"},
     {BOARD_DRIVE_SLED, 1},
     0xF5FF,
     PersonalityChange::kNotChanged,
     "Board personality is currently = 0xF0FF\nPersonality already set, must re-download\n"
     "the application using the -K option.\n",
     0xF0FF,
     0},
    // Ten reads find the personality, eight its address for the write: the read-back begins with
    // the 19th. The value went in, but nothing confirms it.
    {"AReadBackThatFailsIsNoChange",
     {"app D 5.03.0011 0xffff", "fault D rb_silent nth 19"},
     {BOARD_DISPLAY, 0},
     0xF1FF,
     PersonalityChange::kNotChanged,
     "Board personality is currently = 0xFFFF\n"
     "Error: Could not read the personality of board D0 back.\n",
     0xF1FF,
     2},
};

INSTANTIATE_TEST_SUITE_P(Cases, PersonalityChangeTable,
                         ::testing::Combine(::testing::ValuesIn(kChanges), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<ChangeCase, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "WithEcho" : "WithoutEcho");
                         });

class PersonalityChangeTest : public SimLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PersonalityChangeTest, AMissingBoardIsNotDisconnected) {
  Start({EchoSetting(GetParam()), "absent S4"});
  EXPECT_EQ(ChangePersonality(line, {BOARD_DRIVE_SLED, 4}, 0xF0FF), PersonalityChange::kNotChanged);
  EXPECT_EQ(TakeOutput(),
            "Changing 'S4' board personality to 0xf0ff\n"
            "Did not receive specific board ALIVE.\n"
            "ChangePersonality: Cannot connect to board S4.\n");
  EXPECT_EQ(TakeWritten(), "CO S4\r\n");
}

INSTANTIATE_TEST_SUITE_P(Echo, PersonalityChangeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

}  // namespace
}  // namespace dl::test
