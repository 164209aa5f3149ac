#include "serial/keywords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_line_fixture.h"
#include "serial/receive.h"

namespace dl::test {
namespace {

struct MatchCase {
  const char* name;
  std::vector<std::string_view> keywords;
  const char* line;
  int result;
  const char* rest;  // what is still on the line afterwards
};

void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitForKeywordsMatchTest : public ComLineTest,
                                 public ::testing::WithParamInterface<MatchCase> {};

TEST_P(WaitForKeywordsMatchTest, FollowsOneCandidateAndStopsAfterTheKeyword) {
  const MatchCase& c = GetParam();
  peer.Send(c.line);
  Open();
  EXPECT_EQ(WaitForKeywords(line, c.keywords, 40000), c.result);
  EXPECT_EQ(Rest(line), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitForKeywordsMatchTest,
    ::testing::Values(
        // The second A breaks "AL" and is looked at again as the start of ALIVE.
        MatchCase{"BreakingCharacterStartsAFreshMatch", {"ALIVE", ">CO 0"}, "xxALALIVE!", 0, "!"},
        MatchCase{"SecondKeywordFound", {"ALIVE", ">CO 0"}, "CO M \r\n>CO 0\r\n", 1, "\r\n"},
        MatchCase{"RealKeywordAfterABrokenStart",
                  {"Serial Number:"},
                  "Serial Serial Number: 12",
                  0,
                  " 12"},
        // ABA|B breaks; B starts nothing; the following A,C cannot complete ABAC.
        MatchCase{"SelfOverlapIsNotSeen", {"ABAC"}, "ABABAC", -1, ""},
        // LIX begins inside the broken ALI... match, so it goes unseen.
        MatchCase{"KeywordInsideABrokenMatchIsNotSeen", {"ALIVE", "LIX"}, "ALIX", -1, ""},
        MatchCase{"CaseMatters", {"MONITOR>"}, "monitor>\r\n", -1, ""},
        // On equal first characters the earlier keyword is followed, so AC is missed.
        MatchCase{"EarlierKeywordWinsATie", {"AB", "AC"}, "AC!AB?", 0, "?"}),
    [](const auto& info) { return std::string(info.param.name); });

using WaitForKeywordsTest = ComLineTest;

// Sends `count` characters of noise, one every 100 ms.
void SendNoise(fake::ScriptedPeer& peer, int count) {
  for (int i = 0; i < count; ++i)
    peer.Send(".", 100);
}

TEST_F(WaitForKeywordsTest, ALineThatKeepsTalkingEndsWhenThirtySevenTicksHavePassed) {
  SendNoise(peer, 1000);
  Open();
  EXPECT_EQ(WaitForKeywords(line, {"ALIVE"}, 36000), -1);
  EXPECT_EQ(NowMs(), 37000);
  EXPECT_EQ(fake.serial.reads, 370);
}

TEST_F(WaitForKeywordsTest, AKeywordCompletedAtTheThirtySeventhTickIsStillFound) {
  SendNoise(peer, 365);
  for (const char c : std::string("ALIVE"))
    peer.Send(std::string(1, c), 100);  // the E arrives at 37.0 s
  Open();
  EXPECT_EQ(WaitForKeywords(line, {"ALIVE"}, 36000), 0);
  EXPECT_EQ(NowMs(), 37000);
}

TEST_F(WaitForKeywordsTest, WithoutALimitOnlyACharacterTimeOutEndsTheWait) {
  SendNoise(peer, 500);  // 50 s of other text, then silence
  Open();
  EXPECT_EQ(WaitForKeywords(line, {"ALIVE", ">CO 0"}, 0), -1);
  // The last character came at 50 s; one character time-out later (two 6 s requests with their
  // pauses) the wait gives up.
  EXPECT_EQ(NowMs(), 63000);
}

// A talk limit counts every character the wait takes, the keyword's own included; once it is
// reached the wait ends as a time-out does, at once, and takes nothing more.
struct TalkCase {
  const char* name;
  std::size_t noise;  // characters in front of the keyword
  int result;
  std::string rest;
};

void PrintTo(const TalkCase& c, std::ostream* os) {
  *os << c.name;
}

class WaitForKeywordsTalk : public ComLineTest, public ::testing::WithParamInterface<TalkCase> {};

constexpr std::uint32_t kTalk = 500;

TEST_P(WaitForKeywordsTalk, EndsOnceTheFarEndHasSaidTheLimitWithoutTheKeyword) {
  const TalkCase& c = GetParam();
  peer.Send(std::string(c.noise, 'x') + "ALIVE!");
  Open();
  EXPECT_EQ(WaitForKeywords(line, {"ALIVE", ">CO 0"}, 0, kTalk), c.result);
  EXPECT_EQ(NowMs(), 0);
  EXPECT_EQ(Rest(line), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Limit, WaitForKeywordsTalk,
    ::testing::Values(TalkCase{"KeywordEndsOnTheLastCharacter", kTalk - 5, 0, "!"},
                      TalkCase{"KeywordOneCharacterTooLate", kTalk - 4, -1, "E!"},
                      TalkCase{"NoKeywordAtAll", kTalk + 100, -1,
                               std::string(100, 'x') + "ALIVE!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitForKeywordsTest, ATalkLimitLeavesSilencesToTheCharacterTimeLimit) {
  // Ten characters, each after 5 s of silence, then the keyword: slow, but never too quiet, and
  // far below the talk limit.
  for (int i = 0; i < 10; ++i)
    peer.Send(".", 5000);
  peer.Send(">CO 0");
  Open();
  EXPECT_EQ(WaitForKeywords(line, {">CO 0"}, 0, 16), 0);
  EXPECT_EQ(NowMs(), 50000);
}

TEST_F(WaitForKeywordsTest, AClosedPortEndsTheWaitAtOnce) {
  EXPECT_EQ(WaitForKeywords(line, {"ALIVE"}, 140000), -1);
  EXPECT_EQ(NowMs(), 0);
}

}  // namespace
}  // namespace dl::test
