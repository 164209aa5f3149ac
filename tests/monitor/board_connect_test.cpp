// Routing the line to one board and back, the library's restart, and the one retry, against
// scripted bytes: the exact commands, the keywords that end each wait and the limits.
#include "monitor/board_connect.h"

#include <gtest/gtest.h>

#include "serial/com_line_fixture.h"
#include "serial/wait_bounds.h"

namespace dl::test {
namespace {

using BoardConnect = ComLineTest;

struct ConnectCase {
  const char* name;
  BoardTypeId type;
  std::uint8_t number;
  const char* command;
};

void PrintTo(const ConnectCase& c, std::ostream* out) {
  *out << c.name;
}

class ConnectCommand : public ComLineTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectCommand, NamesTheBoardByLetterAndNumberCharacterAndAnswersTheGreeting) {
  peer.Send("CO x\r\nALIVE\r\nMONITOR>");
  Open();
  EXPECT_EQ(ConnectBoard(line, GetParam().type, GetParam().number, 40000), ConnectAnswer::kAlive);
  EXPECT_EQ(fake.serial.written, std::string(GetParam().command) + "\r\n\r\n");
  EXPECT_EQ(fake.terminal.output, "Received specific board ALIVE. \n");
}

INSTANTIATE_TEST_SUITE_P(Boards, ConnectCommand,
                         ::testing::Values(ConnectCase{"Main", BOARD_MAIN, 0, "CO M \r\n"},
                                           ConnectCase{"Display", BOARD_DISPLAY, 0, "CO D \r\n"},
                                           ConnectCase{"Picker", BOARD_PICKER, 0, "CO P \r\n"},
                                           ConnectCase{"Sled1", BOARD_DRIVE_SLED, 1, "CO S1\r\n"},
                                           ConnectCase{"Sled6", BOARD_DRIVE_SLED, 6, "CO S6\r\n"}),
                         [](const ::testing::TestParamInfo<ConnectCase>& info) {
                           return info.param.name;
                         });

TEST_F(BoardConnect, ARefusalEndsTheWaitAtOnce) {
  peer.Send("No answer from board S4\r\n>CO 0\r\nALIVE\r\n", 1000);
  Open();
  EXPECT_EQ(ConnectBoard(line, BOARD_DRIVE_SLED, 4, 40000), ConnectAnswer::kRefused);
  EXPECT_EQ(NowMs(), 1000);
  EXPECT_EQ(fake.serial.written, "CO S4\r\n");
  EXPECT_EQ(fake.terminal.output, "Did not receive specific board ALIVE.\n");
}

TEST_F(BoardConnect, ASilentBoardIsGivenUpWhenACharacterReadTimesOut) {
  Open();
  EXPECT_EQ(ConnectBoard(line, BOARD_MAIN, 0, 40000), ConnectAnswer::kSilent);
  // Two empty read requests of the port's 6 seconds with their pauses: after the first the
  // clock has ticked only 6 whole seconds, which is not yet past the character limit.
  EXPECT_EQ(NowMs(), 13000);
  EXPECT_EQ(fake.terminal.output, "Did not receive specific board ALIVE.\n");
}

TEST_F(BoardConnect, TextWithoutTheGreetingEndsTheWaitOnceTheLimitHasPassed) {
  for (int i = 0; i < 600; ++i)
    peer.Send("booting...\r\n", 100);
  Open();
  EXPECT_EQ(ConnectBoard(line, BOARD_DISPLAY, 0, 40000), ConnectAnswer::kSilent);
  // Whole clock seconds: the limit has passed once 41 of them have ticked.
  EXPECT_GE(NowMs(), 41000);
  EXPECT_LT(NowMs(), 42000);
}

TEST_F(BoardConnect, DisconnectAnswersTheEchoOnlyWhenItCame) {
  peer.Send("CO 0\r\nMONITOR>CO 0\r\n");
  Open();
  DisconnectBoard(line, 8000);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n\r\n\r\n");

  fake.serial.written.clear();
  DisconnectBoard(line, 8000);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n");
  EXPECT_EQ(fake.terminal.output, "") << "a disconnect prints nothing either way";
}

TEST_F(BoardConnect, ADisconnectWithoutALimitHearsTheBoardOutUpToItsTalkLimit) {
  // The echo's last character is the last the wait takes...
  peer.Send(std::string(kDisconnectEchoTalkLimit - 5, '.') + ">CO 0");
  Open();
  DisconnectBoard(line, 0);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n\r\n\r\n");
  // ...one character earlier and the board has talked too long: given up as on a silence.
  fake.serial.written.clear();
  peer.Send(std::string(kDisconnectEchoTalkLimit - 4, '.') + ">CO 0");
  DisconnectBoard(line, 0);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n");
  EXPECT_EQ(NowMs(), 0);
}

TEST_F(BoardConnect, ADisconnectWithoutALimitEndsAfterNinetySecondsOfSlowTalk) {
  // A character every five seconds never reaches the talk limit; the echo at 90 s still counts...
  for (int i = 0; i < 18; ++i)
    peer.Send(".", 5000);
  peer.Send(">CO 0\r\n");
  Open();
  DisconnectBoard(line, 0);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n\r\n\r\n");
  // ...one at 95 s is too late: given up as on a silence.
  fake.serial.written.clear();
  const long long start = NowMs();
  for (int i = 0; i < 19; ++i)
    peer.Send(".", 5000);
  peer.Send(">CO 0\r\n");
  DisconnectBoard(line, 0);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n");
  EXPECT_LT(NowMs() - start, 96000);
}

TEST_F(BoardConnect, ADisconnectWithALimitKeepsToItsTimeAlone) {
  // Far more talk than the talk limit, all within the 8 s: the echo still counts.
  for (int i = 0; i < 7; ++i)
    peer.Send(std::string(kDisconnectEchoTalkLimit, '.'), 1000);
  peer.Send(">CO 0\r\n");
  Open();
  DisconnectBoard(line, 8000);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n\r\n\r\n");
  EXPECT_EQ(NowMs(), 7000);
}

TEST_F(BoardConnect, RebootWaitsForTheGreetingAndAnswersItWithThreeLineFeeds) {
  peer.Send("reboot\r\nbooting\r\n", 500).Send("ALIVE\r\n", 3000);
  Open();
  EXPECT_TRUE(RebootAndWaitAlive(line));
  EXPECT_EQ(fake.serial.written, "reboot\r\n\n\n\n");
  EXPECT_EQ(fake.terminal.output, "");
}

TEST_F(BoardConnect, RebootGivesUpWhenTheLibraryChattersPastItsLimit) {
  for (int i = 0; i < 200; ++i)
    peer.Send("still booting\r\n", 1000);
  Open();
  EXPECT_FALSE(RebootAndWaitAlive(line));
  EXPECT_GE(NowMs(), 141000);
  EXPECT_LT(NowMs(), 142000);
  EXPECT_EQ(fake.serial.written, "reboot\r\n");
}

TEST_F(BoardConnect, RetryOnceWaitsAndPrintsAnEmptyLineOnlyTheFirstTime) {
  Open();
  std::uint16_t counter = 0;
  EXPECT_EQ(RetryOnce(line, counter), Retry::kNow);
  EXPECT_EQ(fake.clock.sleeps, std::vector<std::uint32_t>{6000});
  EXPECT_EQ(fake.terminal.output, "\n");
  EXPECT_EQ(RetryOnce(line, counter), Retry::kUsedUp);
  EXPECT_EQ(fake.clock.sleeps, std::vector<std::uint32_t>{6000});
  EXPECT_EQ(fake.terminal.output, "\n");
}

}  // namespace
}  // namespace dl::test
