// The library's serial number and personality prefix, and the unlearn decision they lead to.
#include "monitor/library_info.h"

#include <gtest/gtest.h>

#include "serial/com_line_fixture.h"
#include "serial/wait_bounds.h"
#include "support/sim_line.h"

namespace dl::test {
namespace {

using enum UnlearnState;

struct DecisionCase {
  const char* name;
  const char* serialNumber;
  const char* prefix;
  UnlearnState before;
  UnlearnState after;
  UnlearnReason reason;
  const char* output;
};

void PrintTo(const DecisionCase& c, std::ostream* out) {
  *out << c.name;
}

class UnlearnDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(UnlearnDecision, FollowsTheSerialNumbersTailAndThePrefix) {
  const DecisionCase& c = GetParam();
  fake::FakeTerminal terminal;
  Console console(terminal);
  UnlearnState state = c.before;
  EXPECT_EQ(DecideUnlearn(console, c.serialNumber, c.prefix, state), c.reason);
  EXPECT_EQ(state, c.after);
  EXPECT_EQ(terminal.output, c.output);
}

using enum UnlearnReason;

INSTANTIATE_TEST_SUITE_P(
    Table, UnlearnDecision,
    ::testing::Values(
        DecisionCase{"AboveThreshold", "LS0011687", "", UNLEARN_UNKNOWN, UNLEARN_NOT_REQUIRED,
                     kSerialAboveThreshold, ""},
        DecisionCase{"ThresholdItself", "LS0011686", "", UNLEARN_UNKNOWN, UNLEARN_UNDECIDED,
                     kSerialUpToThreshold, ""},
        DecisionCase{"FiveZerosKeepTheState", "LS0000000", "", UNLEARN_UNKNOWN, UNLEARN_UNKNOWN,
                     kNoNumberInSerial, ""},
        DecisionCase{"FiveLettersKeepTheState", "12ABCDE", "", UNLEARN_UNDECIDED, UNLEARN_UNDECIDED,
                     kNoNumberInSerial, ""},
        DecisionCase{"DigitsThenLetters", "XX12ABC", "", UNLEARN_UNKNOWN, UNLEARN_UNDECIDED,
                     kSerialUpToThreshold, ""},
        DecisionCase{"FourCharacters", "1234", "", UNLEARN_UNKNOWN, UNLEARN_BAD_SERIAL,
                     kShortSerialNumber, "Invalid serial number 1234\n"},
        DecisionCase{"Prefix10MakesUndecidedRequired", "LS0005000", "10", UNLEARN_UNKNOWN,
                     UNLEARN_REQUIRED, kPrefix10, ""},
        DecisionCase{"Prefix10LeavesNotRequired", "LS0099999", "10", UNLEARN_UNKNOWN,
                     UNLEARN_NOT_REQUIRED, kSerialAboveThreshold, ""},
        DecisionCase{"Prefix10LeavesABadSerial", "1234", "10", UNLEARN_UNKNOWN, UNLEARN_BAD_SERIAL,
                     kShortSerialNumber, "Invalid serial number 1234\n"},
        DecisionCase{"PrefixB0ChangesNothing", "LS0005000", "B0", UNLEARN_UNKNOWN,
                     UNLEARN_UNDECIDED, kSerialUpToThreshold, ""},
        DecisionCase{"OtherPrefixOverridesABadSerial", "1234", "7Z", UNLEARN_UNKNOWN,
                     UNLEARN_NOT_REQUIRED, kOtherPrefix, "Invalid serial number 1234\n"},
        DecisionCase{"NoSerialNumber", "", "", UNLEARN_UNKNOWN, UNLEARN_UNKNOWN, kNoSerialNumber,
                     ""},
        DecisionCase{"NoSerialNumberButAPrefix", "", "7Z", UNLEARN_UNKNOWN, UNLEARN_NOT_REQUIRED,
                     kOtherPrefix, ""}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// Once the library's identity is known, only an undecided state changes: to required for the
// identity 0xF0FF, to not required for any other.
TEST(UnlearnSettlement, OnlyAnUndecidedStateIsSettledByTheIdentity) {
  struct Case {
    UnlearnState before;
    std::uint16_t identity;
    UnlearnState after;
  };
  const Case cases[] = {
      {UNLEARN_UNDECIDED, 0xF0FF, UNLEARN_REQUIRED},
      {UNLEARN_UNDECIDED, 0xF1FF, UNLEARN_NOT_REQUIRED},
      {UNLEARN_UNDECIDED, 0x0000, UNLEARN_NOT_REQUIRED},
      {UNLEARN_UNKNOWN, 0xF0FF, UNLEARN_UNKNOWN},
      {UNLEARN_REQUIRED, 0xF1FF, UNLEARN_REQUIRED},
      {UNLEARN_NOT_REQUIRED, 0xF0FF, UNLEARN_NOT_REQUIRED},
      {UNLEARN_BAD_SERIAL, 0xF0FF, UNLEARN_BAD_SERIAL},
      {UNLEARN_DONE, 0xF0FF, UNLEARN_DONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettleUnlearn(c.before, c.identity), c.after)
        << "state " << static_cast<int>(c.before) << ", identity " << c.identity;
  }
}

class VersionQuery : public SimLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VersionQuery, ReadsTheSerialNumberAndPrefixAndAnswersEveryKeyword) {
  Start({EchoSetting(GetParam()), "serial LS0012345", "prefix B0"});
  std::string serialNumber;
  std::string prefix;
  UnlearnState state = UNLEARN_UNKNOWN;
  EXPECT_EQ(GetLibraryInfo(line, serialNumber, prefix, state), LibraryInfo::kWithPrefix);
  EXPECT_EQ(serialNumber, "LS0012345");
  EXPECT_EQ(prefix, "B0");
  EXPECT_EQ(state, UNLEARN_NOT_REQUIRED);
  EXPECT_EQ(TakeWritten(), "ver\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(TakeOutput(), "");
}

TEST_P(VersionQuery, AMonitorWithoutVerIsAskedForItsErrorLog) {
  Start({EchoSetting(GetParam()), "ver off", "serial LS0005000", "prefix 10"});
  std::string serialNumber;
  std::string prefix;
  UnlearnState state = UNLEARN_UNKNOWN;
  EXPECT_EQ(GetLibraryInfo(line, serialNumber, prefix, state), LibraryInfo::kSerialOnly);
  EXPECT_EQ(serialNumber, "LS0005000");
  EXPECT_EQ(prefix, "");
  EXPECT_EQ(state, UNLEARN_UNDECIDED) << "without a prefix the decision waits for the end";
  EXPECT_EQ(TakeWritten(), "ver\r\n\r\n\r\nperr\r\n\r\n\r\n\r\n\r\n");
  EXPECT_EQ(TakeOutput(), "Got Monitor keyword.\n");
}

INSTANTIATE_TEST_SUITE_P(Echo, VersionQuery, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

// A version reply that breaks off, or holds a NUL: what came whole is kept (a monitor's texts end
// at a NUL), what did not is said, and the result and the decision follow from what was kept.
struct ReplyCase {
  const char* name;
  std::string reply;  // then the line falls silent
  const char* serialNumber;
  const char* prefix;
  LibraryInfo result;
  UnlearnState state;
  const char* output;
};

void PrintTo(const ReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class VersionReply : public ComLineTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(VersionReply, KeepsWhatCameWholeAndSaysWhatDidNot) {
  const ReplyCase& c = GetParam();
  peer.Send(c.reply);
  Open();
  std::string serialNumber = "old";
  std::string prefix = "old";
  UnlearnState state = UNLEARN_UNKNOWN;
  EXPECT_EQ(GetLibraryInfo(line, serialNumber, prefix, state), c.result);
  EXPECT_EQ(serialNumber, c.serialNumber);
  EXPECT_EQ(prefix, c.prefix);
  EXPECT_EQ(state, c.state);
  EXPECT_EQ(fake.terminal.output, c.output);
}

using namespace std::string_literals;
using enum LibraryInfo;

INSTANTIATE_TEST_SUITE_P(
    Replies, VersionReply,
    ::testing::Values(
        ReplyCase{"Nothing", "", "", "", kNoSerial, UNLEARN_UNKNOWN, ""},
        ReplyCase{"SerialNumberCutShort", "Serial Number: LS00", "", "", kNoSerial, UNLEARN_UNKNOWN,
                  ""},
        ReplyCase{"NoDisplayLine", "Serial Number: LS0012345\r\nMAIN: 5.03\r\n", "LS0012345", "",
                  kSerialOnly, UNLEARN_NOT_REQUIRED, "Timed out - did not get Personality.\n"},
        ReplyCase{"NoHexPrefix", "Serial Number: LS0005000\r\nDISPLAY:  10 5.03\r\n", "LS0005000",
                  "", kSerialOnly, UNLEARN_UNDECIDED, "Timed out - did not get 0x keyword.\n"},
        ReplyCase{"PrefixCutShort", "Serial Number: LS0005000\r\nDISPLAY:  0x1", "LS0005000", "",
                  kSerialOnly, UNLEARN_UNDECIDED, ""},
        ReplyCase{"NoPromptAtTheEnd",
                  "Serial Number: LS0005000\r\nDISPLAY:  0x10  5.03\r\nnothing more\r\n",
                  "LS0005000", "10", kWithPrefix, UNLEARN_REQUIRED,
                  "Timed out - did not get Monitor keyword.\n"},
        ReplyCase{"LongSerialNumberKeepsFourteen",
                  "Serial Number: ABCDEFGHIJKLMNOPQRS\r\nDISPLAY:  0x10\r\nMONITOR>",
                  "ABCDEFGHIJKLMN", "10", kWithPrefix, UNLEARN_UNKNOWN, ""},
        ReplyCase{"RejectedVerWithoutPrompt", "Unknown command: ver\r\n", "", "", kNoSerial,
                  UNLEARN_UNKNOWN, "Timed out - did not get Monitor keyword.\n"},
        ReplyCase{"ErrorLogWithoutSerialNumber", "Unknown command: ver\r\nMONITOR>", "", "",
                  kNoSerial, UNLEARN_UNKNOWN, "Got Monitor keyword.\n"},
        ReplyCase{"NulInsideBoth",
                  "Serial Number: LS00\0"
                  "12345\r\nDISPLAY:  0x1\0\r\nMONITOR>"s,
                  "LS00", "1", kWithPrefix, UNLEARN_NOT_REQUIRED, "Invalid serial number LS00\n"},
        // An empty serial number decides nothing, and an empty prefix neither.
        ReplyCase{"NulFirstInBoth",
                  "Serial Number: \0LS0005000\r\nDISPLAY:  0x\0"
                  "0\r\nMONITOR>"s,
                  "", "", kNoSerial, UNLEARN_UNKNOWN, ""}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

// Each wait of the version query, and the blanks in front of the serial number, against a reply
// that talks on without what it waits for: at its limit the query goes on; one character more
// and it ends as the same wait's time-out does, with its message. Nothing waits for a time-out.
struct TalkativeReplyCase {
  const char* name;
  std::string reply;
  const char* serialNumber;
  const char* prefix;
  const char* output;
};

void PrintTo(const TalkativeReplyCase& c, std::ostream* out) {
  *out << c.name;
}

class TalkativeVersionReply : public ComLineTest,
                              public ::testing::WithParamInterface<TalkativeReplyCase> {};

TEST_P(TalkativeVersionReply, EachWaitEndsAtItsTalkLimitAsItsTimeOutDoes) {
  const TalkativeReplyCase& c = GetParam();
  peer.Send(c.reply);
  Open();
  std::string serialNumber;
  std::string prefix;
  QueryVersion(line, serialNumber, prefix);
  EXPECT_EQ(serialNumber, c.serialNumber);
  EXPECT_EQ(prefix, c.prefix);
  EXPECT_EQ(fake.terminal.output, c.output);
  EXPECT_EQ(NowMs(), 0);
}

// What each wait of the version query hears out, as its bound is reasoned: an honest reply (the
// banner, the serial number and a line per board) is under 1 KiB, and a wait listens to sixteen
// times that. A lower bound would cut a slow library's honest reply off.
constexpr std::size_t kHeardOut = 16 * 1024;
static_assert(kVersionReplyTalkLimit >= kHeardOut);

// Characters that begin no keyword: as many as a wait hears out, less `less`; or one more than its
// limit lets through, less `less`.
std::string Talk(std::size_t less) {
  return std::string(kHeardOut - less, 'x');
}
std::string TalkPast(std::size_t less) {
  return std::string(kVersionReplyTalkLimit - less + 1, 'x');
}

const std::string kDisplayLine = "DISPLAY:  0x10\r\n";

INSTANTIATE_TEST_SUITE_P(
    Limits, TalkativeVersionReply,
    ::testing::Values(
        TalkativeReplyCase{"SerialNumberKeywordAtTheLimit",
                           Talk(14) + "Serial Number: LS0012345\r\n" + kDisplayLine + "MONITOR>",
                           "LS0012345", "10", ""},
        TalkativeReplyCase{
            "SerialNumberKeywordPastIt",
            TalkPast(14) + "Serial Number: LS0012345\r\n" + kDisplayLine + "MONITOR>", "", "", ""},
        TalkativeReplyCase{"BlanksBeforeTheSerialNumberAtTheLimit",
                           "Serial Number:" + std::string(kLongestBlankRun, ' ') + "LS0012345\r\n" +
                               kDisplayLine + "MONITOR>",
                           "LS0012345", "10", ""},
        TalkativeReplyCase{"BlanksBeforeTheSerialNumberPastIt",
                           "Serial Number:" + std::string(kLongestBlankRun + 1, ' ') +
                               "LS0012345\r\n" + kDisplayLine + "MONITOR>",
                           "", "", ""},
        TalkativeReplyCase{"DisplayAtTheLimit",
                           "Serial Number: LS0012345\r\n" + Talk(8) + kDisplayLine + "MONITOR>",
                           "LS0012345", "10", ""},
        TalkativeReplyCase{"DisplayPastIt",
                           "Serial Number: LS0012345\r\n" + TalkPast(8) + kDisplayLine + "MONITOR>",
                           "LS0012345", "", "Timed out - did not get Personality.\n"},
        TalkativeReplyCase{"HexPrefixAtTheLimit",
                           "Serial Number: LS0012345\r\nDISPLAY:" + Talk(2) + "0x10\r\nMONITOR>",
                           "LS0012345", "10", ""},
        TalkativeReplyCase{
            "HexPrefixPastIt",
            "Serial Number: LS0012345\r\nDISPLAY:" + TalkPast(2) + "0x10\r\nMONITOR>", "LS0012345",
            "", "Timed out - did not get 0x keyword.\n"},
        TalkativeReplyCase{"PromptAtTheLimit",
                           "Serial Number: LS0012345\r\n" + kDisplayLine + Talk(8) + "MONITOR>",
                           "LS0012345", "10", ""},
        TalkativeReplyCase{"PromptPastIt",
                           "Serial Number: LS0012345\r\n" + kDisplayLine + TalkPast(8) + "MONITOR>",
                           "LS0012345", "10", "Timed out - did not get Monitor keyword.\n"},
        // " ver\r\n" is left of the rejection's line when the wait for the prompt begins.
        TalkativeReplyCase{
            "PromptAfterARejectedVerAtTheLimit",
            "Unknown command: ver\r\n" + Talk(14) + "MONITOR>Serial Number: LS0005000\r\nMONITOR>",
            "LS0005000", "", "Got Monitor keyword.\n"},
        TalkativeReplyCase{"PromptAfterARejectedVerPastIt",
                           "Unknown command: ver\r\n" + TalkPast(14) +
                               "MONITOR>Serial Number: LS0005000\r\nMONITOR>",
                           "", "", "Timed out - did not get Monitor keyword.\n"},
        TalkativeReplyCase{
            "ErrorLogSerialNumberAtTheLimit",
            "Unknown command: ver\r\nMONITOR>" + Talk(14) + "Serial Number: LS0005000\r\nMONITOR>",
            "LS0005000", "", "Got Monitor keyword.\n"},
        TalkativeReplyCase{"ErrorLogSerialNumberPastIt",
                           "Unknown command: ver\r\nMONITOR>" + TalkPast(14) +
                               "Serial Number: LS0005000\r\nMONITOR>",
                           "", "", "Got Monitor keyword.\n"}),
    [](const ::testing::TestParamInfo<TalkativeReplyCase>& info) { return info.param.name; });

// A far end that talks too slowly to reach the talk limit, a character every five seconds (within
// the character time limit), without the awaited word: the wait ends at its limit in time all the
// same. The word that comes within the limit is still taken.
class SlowTalk : public ComLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SlowTalk, EndsTheVersionQuerysWaitAtNinetySeconds) {
  const bool inTime = GetParam();
  // The clock's whole seconds are tested between characters: the wait gives up once 91 s have
  // ticked since it began.
  const int dots = inTime ? 18 : 19;  // the keyword then comes at 90 s, or at 95 s
  for (int i = 0; i < dots; ++i)
    peer.Send(".", 5000);
  peer.Send("Serial Number: LS0012345\r\n" + kDisplayLine + "MONITOR>", 0);
  Open();
  std::string serialNumber;
  std::string prefix;
  QueryVersion(line, serialNumber, prefix);
  EXPECT_EQ(serialNumber, inTime ? "LS0012345" : "");
  if (!inTime) {
    EXPECT_LT(NowMs(), 96000) << "ended before the keyword came";
  }
}

INSTANTIATE_TEST_SUITE_P(Limit, SlowTalk, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "KeywordAtTheLimit" : "KeywordPastIt";
                         });

}  // namespace
}  // namespace dl::test
