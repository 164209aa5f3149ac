// The library's own monitor failing on demand (the version query unanswered or cut short,
// unlearn unanswered, any command answered after a babble or never), and a board's monitor
// failing memory commands and babbling, each as the host meets it, with and without echo.
#include <gtest/gtest.h>

#include "library_line.h"
#include "monitor_words.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

using sim::BoardId;
using namespace std::chrono_literals;

// Each test runs with echo on and off; With overrides any echo setting with the parameter, and
// EchoOf gives what a silent monitor still sends back, so "nothing said" expectations hold in both
// modes.
class SimMonitorFaults : public ::testing::TestWithParam<bool> {
 protected:
  sim::Scenario With(std::initializer_list<std::string_view> settings) const {
    sim::Scenario scenario = ScenarioWith(settings);
    scenario.echo = GetParam();
    return scenario;
  }
  std::string EchoOf(std::string_view command) const {
    return GetParam() ? std::string(command) : std::string();
  }
};

TEST_P(SimMonitorFaults, VersionQueryUnansweredUntilItsTime) {
  struct Case {
    const char* setting;
    // `answered` runs parallel to `commands`; its entries for "RU" are never checked.
    std::vector<const char*> commands;  // each followed by whether "Serial Number:" comes
    std::vector<bool> answered;
  };
  // "until_run" stays silent for each ver before RU and answers after; "2" silences the first two
  // queries only; "always" stays silent even after RU.
  for (const Case& c :
       {Case{"ver_silent always", {"ver", "RU", "ver"}, {false, true, false}},
        Case{"ver_silent until_run", {"ver", "ver", "RU", "ver"}, {false, false, true, true}},
        Case{"ver_silent 2", {"ver", "ver", "ver"}, {false, false, true}},
        Case{"ver_silent off", {"ver"}, {true}}}) {
    SCOPED_TRACE(c.setting);
    LibraryLine line(With({c.setting}));
    for (std::size_t i = 0; i < c.commands.size(); ++i) {
      const std::string command = std::string(c.commands[i]) + "\r\n";
      line.Send(command);
      const std::string said = line.ReadQuiet(13000);
      if (std::string_view(c.commands[i]) == "RU") continue;
      if (c.answered[i]) {
        EXPECT_NE(said.find("Serial Number: "), std::string::npos) << i;
      } else {
        EXPECT_EQ(said, EchoOf(command)) << i;  // nothing, not even the prompt
      }
    }
  }
}

TEST_P(SimMonitorFaults, PerrIsUnansweredLikeVer) {
  // With ver turned off perr is the version query; the silence takes only the first query, even
  // one sent as ver, after which ver is an unknown command and perr answers.
  LibraryLine line(With({"ver off", "ver_silent 1"}));
  line.Send("ver\r\n");
  EXPECT_EQ(line.ReadQuiet(13000), EchoOf("ver\r\n"));
  EXPECT_NE(line.Command("ver").find("Unknown command:"), std::string::npos);
  EXPECT_NE(line.Command("perr").find("Serial Number: LS0012345"), std::string::npos);
}

TEST_P(SimMonitorFaults, VersionReplyCutShort) {
  struct Case {
    const char* setting;
    bool display;
    bool prefix;
  };
  // "full" gives "DISPLAY:" then "0x10", "no_0x" drops the "0x" but keeps "DISPLAY:", and
  // "no_display" stops after the serial number.
  for (const Case& c : {Case{"ver_reply full", true, true}, Case{"ver_reply no_0x", true, false},
                        Case{"ver_reply no_display", false, false}}) {
    SCOPED_TRACE(c.setting);
    LibraryLine line(With({c.setting}));
    line.Send("ver\r\n");
    std::string seen;
    ASSERT_TRUE(line.WaitForKeyword("Serial Number:", 0, seen));
    // The host waits for each keyword in turn, with nothing but the character time-out.
    ASSERT_EQ(line.WaitForKeyword("DISPLAY:", 600000, seen), c.display);
    if (!c.display) continue;
    ASSERT_EQ(line.WaitForKeyword("0x", 600000, seen), c.prefix);
    if (c.prefix) {
      EXPECT_EQ(line.ReadQuiet().substr(0, 2), "10");
    }
  }
}

TEST_P(SimMonitorFaults, UnlearnUnansweredOrWithoutPrompt) {
  struct Case {
    const char* setting;
    bool response;
    bool prompt;
  };
  // "silent" also leaves the unlearn count at zero, so a silent unlearn is not carried out;
  // "no_prompt" carries it out and answers but sends no "MONITOR>".
  for (const Case& c :
       {Case{"unlearn_reply full", true, true}, Case{"unlearn_reply no_prompt", true, false},
        Case{"unlearn_reply silent", false, false}}) {
    SCOPED_TRACE(c.setting);
    LibraryLine line(With({c.setting}));
    line.Send("unlearn\r\n");
    std::string seen;
    ASSERT_EQ(line.WaitForKeyword("Resetting learned", 6000, seen), c.response);
    EXPECT_EQ(line.model().Unlearns(), c.response ? 1 : 0);
    if (!c.response) continue;
    HostTokens tokens(line, 6000);
    // Skips the rest of the response line before looking for the prompt.
    ASSERT_TRUE(tokens.SkipLine());
    EXPECT_EQ(line.WaitForKeyword("MONITOR>", 6000, seen), c.prompt);
  }
}

// Connects as the host does: the connect command, "ALIVE", then two empty lines whose prompts are
// left unread (with echo, a prompt's '>' and the next command's echo make its ">RB").
void Connect(LibraryLine& line, std::string_view board) {
  line.Send("CO " + std::string(board) + "\r\n");
  std::string seen;
  ASSERT_TRUE(line.WaitForKeyword("ALIVE", 40000, seen));
  line.Send("\r\n\r\n");
}

// A read as the host makes it: ">RB" within 36000 ms, the address echo, the value.
struct HostRead {
  bool marker = false;
  std::optional<std::uint32_t> echo;
  std::optional<std::uint32_t> value;
};

// The value is read only when the echoed address matches the one asked for, so a wrong echo leaves
// `value` empty as the host would.
HostRead ReadLikeHost(LibraryLine& line, std::uint32_t address) {
  HostRead read;
  line.Send("RB " + sim::Hex(address, 0, false) + " \r\n");
  std::string seen;
  read.marker = line.WaitForKeyword(">RB", 36000, seen);
  HostTokens tokens(line, 6000);
  read.echo = tokens.Hex();
  if (read.echo == address) read.value = tokens.Hex();
  return read;
}

TEST_P(SimMonitorFaults, ReadEchoesAnotherAddressAtTheNthReadOrAtTheAddress) {
  // Reading 0x10123 down to 0x10120, the third read is the one at 0x10121, so both settings spoil
  // the same read: it echoes 0x10120 instead.
  for (const char* fault : {"fault D rb_wrong_echo nth 3", "fault D rb_wrong_echo at 0x10121"}) {
    SCOPED_TRACE(fault);
    LibraryLine line(With({fault}));
    Connect(line, "D ");
    std::vector<std::optional<std::uint32_t>> echoes;
    for (std::uint32_t address = 0x10123; address >= 0x10120; --address)
      echoes.push_back(ReadLikeHost(line, address).echo);
    EXPECT_EQ(echoes,
              (std::vector<std::optional<std::uint32_t>>{0x10123, 0x10122, 0x10120, 0x10120}));
    EXPECT_EQ(line.model().FaultHits({'D', 0}).at("rb_wrong_echo"), 1);
    // The next read is whole again.
    const HostRead after = ReadLikeHost(line, 0x10120);
    EXPECT_EQ(after.echo, 0x10120u);
    EXPECT_EQ(after.value, 0x40u);
  }
}

TEST_P(SimMonitorFaults, UnansweredReadOrWriteSaysNothingAfterItsEcho) {
  // A silent read or write sends at most its echo, and a silent write leaves memory unwritten.
  for (const auto& [fault, command] :
       {std::pair{"fault P rb_silent nth 1", "RB 10120 \r\n"},
        std::pair{"fault P wf_silent at 0x20000", "WF 20000 5a \r\n"}}) {
    SCOPED_TRACE(fault);
    LibraryLine line(With({fault}));
    line.Command("CO P ");
    line.Send(command);
    EXPECT_EQ(line.ReadQuiet(60000), EchoOf(command));
    EXPECT_TRUE(line.model().Memory({'P', 0}).WrittenRanges().empty());
  }
}

// The other way round: the byte is written, but the board's reply never comes.
TEST_P(SimMonitorFaults, UnansweredWriteIsDoneAllTheSame) {
  LibraryLine line(With({"fault P wf_unanswered at 0x20000"}));
  line.Command("CO P ");
  const std::string command = "WF 20000 5a \r\n";
  line.Send(command);
  EXPECT_EQ(line.ReadQuiet(60000), EchoOf(command));
  EXPECT_EQ(line.model().Memory({'P', 0}).Read(0x20000), 0x5A);
  EXPECT_EQ(line.model().FaultHits({'P', 0}).at("wf_unanswered"), 1);
}

// The personality field of S3's application chain sits at 0x101A0, the address the fault covers.
TEST_P(SimMonitorFaults, IgnoredWriteIsAcknowledgedButMemoryKeepsItsByte) {
  LibraryLine line(With({"fault S3 wf_ignored at 0x101a0"}));
  line.Command("CO S3");
  const auto places = line.model().Chain({'S', 3}, sim::Area::kApplication).places;
  ASSERT_EQ(places.personality, 0x101A0u);
  for (const char* write : {"WF 101a0 f5 ", "WF 101a1 ff "}) {
    const std::size_t before = line.heard().size();
    line.Command(write);
    // Starting one byte before the new text keeps the preceding '>', so the ">WF" the host looks
    // for can be found; a line end after it means the write was acknowledged.
    const std::string reply = line.heard().substr(before - 1);
    EXPECT_NE(reply.find('\n', reply.find(">WF")), std::string::npos) << reply;
  }
  // The high byte did not take; the low byte did.
  EXPECT_EQ(line.model().Chain({'S', 3}, sim::Area::kApplication).personality, 0xF0FF);
  EXPECT_EQ(line.model().Memory({'S', 3}).WrittenRanges(),
            (std::vector<sim::AddressRange>{{0x101A1, 0x101A1}}));
  EXPECT_EQ(line.model().FaultHits({'S', 3}).at("wf_ignored"), 1);
}

TEST_P(SimMonitorFaults, ReadBabblesPastTheHostsLimitInsteadOfAnswering) {
  // The first read on M babbles for 40000 ms; the host gives up just after 36000 ms, while the
  // board is still babbling.
  LibraryLine line(With({"fault M rb_babble 40000 nth 1"}));
  Connect(line, "M ");
  const auto start = line.Now();
  const HostRead read = ReadLikeHost(line, 0x10120);
  EXPECT_FALSE(read.marker);
  // Characters kept coming, so only the 36000 ms limit (tested between characters) ended it.
  EXPECT_GT(line.Now() - start, 36000ms);
  EXPECT_LT(line.Now() - start, 37100ms);
  std::string seen;
  ASSERT_TRUE(line.ReadUntil("MONITOR", seen));  // the prompt's '>' is left for the next ">RB"
  EXPECT_GE(line.Now() - start, 40000ms);
  EXPECT_GE(Occurrences(line.heard(), "\r\n"), 38u);
  // Once the babble ends, the next read is answered normally with 0x40.
  const HostRead next = ReadLikeHost(line, 0x10120);
  EXPECT_TRUE(next.marker);
  EXPECT_EQ(next.value, 0x40u);
}

TEST_P(SimMonitorFaults, ReadBabblesBetweenTheAddressAndTheValue) {
  // Here the address echo comes within a second and the babble sits between it and the value,
  // which arrives only after 40000 ms.
  LibraryLine line(With({"fault M rb_babble_value 40000 at 0x10120"}));
  Connect(line, "M ");
  const auto start = line.Now();
  line.Send("RB 10120 \r\n");
  std::string seen;
  ASSERT_TRUE(line.WaitForKeyword(">RB", 36000, seen));
  HostTokens tokens(line, 6000);
  EXPECT_EQ(tokens.Hex(), 0x10120u);
  EXPECT_LT(line.Now() - start, 1s);
  ASSERT_TRUE(line.ReadUntil("\r\n40\r\nMONITOR>", seen));
  EXPECT_GE(line.Now() - start, 40000ms);
  EXPECT_GE(Occurrences(seen, "\r\n"), 40u);
}

TEST_P(SimMonitorFaults, ConnectBabblesBeforeItsGreeting) {
  // A 45000 ms babble outlasts the host's 40000 ms wait for "ALIVE", so the first wait fails near
  // 40 s and a second wait sees the greeting after 45 s.
  LibraryLine line(With({"fault S3 connect_babble 45000"}));
  const auto start = line.Now();
  line.Send("CO S3\r\n");
  std::string seen;
  EXPECT_FALSE(line.WaitForKeyword("ALIVE", 40000, seen));
  EXPECT_LT(line.Now() - start, 41100ms);
  EXPECT_TRUE(line.WaitForKeyword("ALIVE", 40000, seen));
  EXPECT_GE(line.Now() - start, 45000ms);
  EXPECT_EQ(line.model().Routed(), (BoardId{'S', 3}));
}

TEST_P(SimMonitorFaults, NextCommandCutsTheBabbleShort) {
  // A 100000 ms babble is ended by the next connect, whose board alone greets; S3's fault still
  // counts as hit once.
  LibraryLine line(With({"fault S3 connect_babble 100000"}));
  line.Send("CO S3\r\n");
  std::string seen;
  EXPECT_FALSE(line.WaitForKeyword("ALIVE", 40000, seen));
  line.Send("CO S4\r\n");
  const std::string after = line.ReadQuiet(70000);
  EXPECT_EQ(Occurrences(after, "ALIVE"), 1u) << after;
  EXPECT_EQ(line.model().Routed(), (BoardId{'S', 4}));
  EXPECT_EQ(line.model().FaultHits({'S', 3}).at("connect_babble"), 1);
}

TEST_P(SimMonitorFaults, VersionAnsweredAfterABabble) {
  // The version reply comes only after 5000 ms of babble made of at least five lines.
  LibraryLine line(With({"babble_on ver 5000"}));
  const auto start = line.Now();
  line.Send("ver\r\n");
  std::string seen;
  ASSERT_TRUE(line.WaitForKeyword("Serial Number:", 0, seen));
  EXPECT_GE(line.Now() - start, 5000ms);
  EXPECT_GE(Occurrences(seen, "\r\n"), 5u);
}

// Reads until the line is quiet for a second or `most` characters have come.
std::string ReadAtMost(LibraryLine& line, std::size_t most) {
  std::string seen;
  while (seen.size() < most) {
    // A second with no byte ends the read.
    const auto byte = line.ReadByte(1000);
    if (!byte) break;
    seen += static_cast<char>(*byte);
  }
  return seen;
}

TEST_P(SimMonitorFaults, VersionBabbledForEverAsFastAsTheLineTakesIt) {
  // With no gap and no throttle, 100000 babble bytes arrive without simulated time moving.
  LibraryLine line(With({"babble_on ver forever", "babble_gap_ms 0"}));
  const auto start = line.Now();
  line.Send("ver\r\n");
  const std::string babble = ReadAtMost(line, 100000);
  EXPECT_EQ(babble.size(), 100000u);
  EXPECT_EQ(line.Now(), start);
  EXPECT_EQ(babble.find("Serial"), std::string::npos);
  // The next command cuts the babble short, and is answered; nothing more comes.
  line.Send("CO 0\r\n");
  // A reply shorter than 10000 characters that ends in "MONITOR>" shows the babble stopped and no
  // version answer followed.
  const std::string after = ReadAtMost(line, 10000);
  EXPECT_LT(after.size(), 10000u);
  EXPECT_TRUE(after.ends_with("MONITOR>")) << after.substr(after.size() - 100);
  EXPECT_EQ(after.find("Serial"), std::string::npos);
}

TEST_P(SimMonitorFaults, ABabbleWithoutGapKeepsToAThrottledLinesPace) {
  LibraryLine line(With({"babble_on perr forever", "babble_gap_ms 0", "throttle on"}));
  line.Send("perr\r\n");
  // The first 100 bytes are skipped so the timing starts in the middle of the babble.
  ReadAtMost(line, 100);
  const auto start = line.Now();
  // 3840 bytes on a throttled line take one second, so the babble keeps the line's pace within 10
  // ms.
  ReadAtMost(line, 3840);
  EXPECT_GE(line.Now() - start, 990ms);
  EXPECT_LE(line.Now() - start, 1010ms);
}

// Each test runs twice, named "Echo" and "NoEcho" after the parameter.
INSTANTIATE_TEST_SUITE_P(Echo, SimMonitorFaults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Echo" : "NoEcho"; });

}  // namespace
}  // namespace dl::test
