// The boards' monitors as the host relies on them: routing and refusal, the version query, memory
// bytes along the pointer chain, unlearn, restarts, and what the library records.
#include <gtest/gtest.h>

#include "library_line.h"
#include "monitor_words.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

using sim::BoardId;
using namespace std::chrono_literals;

// Reads a byte the way the host does: ">RB", the address echo, then the value.
std::optional<std::uint32_t> ReadByteLikeHost(LibraryLine& line, std::uint32_t address) {
  // With echo the '>' of ">RB" is the end of the prompt before the command.
  const std::size_t before = line.heard().size();
  // The space before CRLF is part of the command as the host sends it; the reply is parsed below
  // only once the scenario's prompt has come back.
  line.Send("RB " + sim::Hex(address, 0, false) + " \r\n");
  std::string seen;
  if (!line.ReadUntil(line.model().scenario().prompt, seen)) return std::nullopt;
  // Takes everything heard since the send, starting one byte early. With echo, the prompt's
  // closing '>' then joins the echoed "RB" into the ">RB" marker. When nothing was heard before,
  // it starts at 0.
  seen = line.heard().substr(before == 0 ? 0 : before - 1);
  const std::size_t marker = seen.find(">RB");
  if (marker == std::string::npos) return std::nullopt;
  std::vector<std::string> numbers;
  std::string number;
  // Scanning starts three past the marker because the 'B' of "RB" is itself a hex digit. It
  // gathers the first two runs of hex digits: the echoed address, then the value. For example,
  // ">RB 10120 3f\r\n" yields {"10120", "3f"}. A run that ends the text is never pushed.
  for (std::size_t i = marker + 3; i < seen.size() && numbers.size() < 2; ++i) {
    const char c = seen[i];
    if (std::isxdigit(static_cast<unsigned char>(c))) {
      number += c;
    } else if (!number.empty()) {
      numbers.push_back(number);
      number.clear();
    }
  }
  // A reply whose echo names another address is refused, so a stray or repeated answer is not
  // taken as this byte.
  if (numbers.size() != 2 || sim::ParseHex(numbers[0]) != address) return std::nullopt;
  return sim::ParseHex(numbers[1]);
}

// Builds a little-endian word by reading bytes at address+3 down to address+0. For example, bytes
// 01 02 03 04 give 0x04030201. A byte that cannot be read becomes 0xEE instead of stopping the
// read.
std::uint32_t ReadWordLikeHost(LibraryLine& line, std::uint32_t address) {
  std::uint32_t word = 0;
  for (std::uint32_t i = 4; i-- > 0;)
    word = word << 8 | ReadByteLikeHost(line, address + i).value_or(0xEE);
  return word;
}

// Runs with echo on and off. The greeting "ALIVE" must come once, and the ">CO 0" of the
// disconnect must appear once in all output after the greeting. Two ">CO 0" would mean an echo
// plus a separate refusal line.
TEST(SimRouting, PresentBoardGreetsAndDisconnectEchoesOnce) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo ? "echo" : "no echo");
    sim::Scenario scenario;
    scenario.echo = echo;
    LibraryLine line(scenario);
    EXPECT_EQ(Occurrences(line.Command("CO S3"), "ALIVE"), 1u);
    EXPECT_EQ(line.model().Routed(), (BoardId{'S', 3}));
    // Output drained after two empty lines is counted with the disconnect's reply, so a late ">CO
    // 0" is still found.
    line.Send("\r\n\r\n");
    const std::string afterGreeting = line.ReadQuiet();
    const std::string disconnect = line.Command("CO 0") + line.ReadQuiet();
    EXPECT_EQ(Occurrences(afterGreeting + disconnect, ">CO 0"), 1u) << afterGreeting << disconnect;
    EXPECT_FALSE(line.model().Routed());
  }
}

// A board named absent is refused with a ">CO 0" line, but only once absentMs (700 here) has
// passed. No greeting is sent, the prompt follows on a fresh line, and nothing stays routed.
TEST(SimRouting, AbsentBoardIsRefusedWithCo0LineAfterItsDelay) {
  sim::Scenario scenario;
  scenario.absentMs = 700;
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "absent S4"), "");
  LibraryLine line(scenario);
  const auto start = line.Now();
  std::string seen;
  line.Send("CO S4\r\n");
  ASSERT_TRUE(line.ReadUntil(">CO 0", seen));
  EXPECT_GE(line.Now() - start, 700ms);
  EXPECT_EQ(seen.find("ALIVE"), std::string::npos);
  EXPECT_EQ(line.ReadQuiet(), "\r\n" + scenario.prompt);
  EXPECT_FALSE(line.model().Routed());
}

// With a silent absent reply and echo off, not even the command comes back.
TEST(SimRouting, SilentAbsenceSaysNothingAtAll) {
  sim::Scenario scenario;
  scenario.absentReply = sim::AbsentReply::kSilent;
  scenario.echo = false;
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "absent T"), "");
  LibraryLine line(scenario);
  line.Send("CO T \r\n");
  EXPECT_EQ(line.ReadQuiet(60000), "");
}

// Only the read sent between "CO D " and "CO 0" is recorded for D; everything else, including both
// CO commands, goes to the library. The report counts command words upper-cased in alphabetical
// order, so "ver" shows as VER=1.
TEST(SimRouting, CommandsAreRecordedForTheBoardTheyReached) {
  LibraryLine line{sim::Scenario()};
  line.Command("ver");
  line.Command("CO D ");
  line.Command("RB 10120 ");
  line.Command("CO 0");
  line.Command("SS 0 ");
  line.Command("RU");
  EXPECT_EQ(line.model().CommandsTo("D"), std::vector<std::string>{"RB 10120 "});
  EXPECT_EQ(line.model().CommandsTo("library"),
            (std::vector<std::string>{"ver", "CO D ", "CO 0", "SS 0 ", "RU"}));
  const std::string report = line.model().Report();
  EXPECT_NE(report.find("library commands CO=2 RU=1 SS=1 VER=1\n"), std::string::npos) << report;
  EXPECT_NE(report.find("board D commands RB=1\n"), std::string::npos) << report;
  // SS and RU came after "CO 0", so both are marked as reaching the library.
  EXPECT_NE(report.find("library closing-commands SS:library RU:library\n"), std::string::npos)
      << report;
}

// "SS 0" and the Run command reach whatever the line is routed to; the report says where they
// went, so that a run that left a board connected shows it.
TEST(SimRouting, TheReportSaysWhereTheClosingCommandsWent) {
  LibraryLine line{sim::Scenario()};
  // Before any SS or RU has been sent, the report says none.
  EXPECT_NE(line.model().Report().find("library closing-commands none\n"), std::string::npos);
  line.Command("CO S2");
  line.Command("SS 0 ");
  line.Command("CO 0");
  line.Command("RU");
  const std::string report = line.model().Report();
  // SS went to S2 because the line was still routed there; RU followed "CO 0".
  EXPECT_NE(report.find("library closing-commands SS:S2 RU:library\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("board S2 commands SS=1\n"), std::string::npos) << report;
}

// The serial line must come before "DISPLAY:", and the prefix must be written as "0xB0" and end
// its line. The reply must end in the eight characters of the prompt.
TEST(SimVersion, VerGivesSerialNumberPrefixAndPrompt) {
  sim::Scenario scenario;
  scenario.serialNumber = "AB0011687";
  scenario.prefix = "B0";
  LibraryLine line(scenario);
  const std::string reply = line.Command("ver");
  const std::size_t serial = reply.find("Serial Number: AB0011687\r\n");
  const std::size_t display = reply.find("DISPLAY:");
  ASSERT_NE(serial, std::string::npos) << reply;
  ASSERT_NE(display, std::string::npos) << reply;
  EXPECT_LT(serial, display);
  // Equal positions mean the first "0x" after "DISPLAY:" is the prefix itself.
  EXPECT_EQ(reply.find("0x", display), reply.find("0xB0", display));
  EXPECT_NE(reply.find("\r\n", reply.find("0xB0")), std::string::npos);
  EXPECT_EQ(reply.substr(reply.size() - 8), "MONITOR>");
}

TEST(SimVersion, MonitorWithoutVerRejectsItAndAnswersPerr) {
  sim::Scenario scenario;
  scenario.hasVer = false;
  LibraryLine line(scenario);
  const std::string rejected = line.Command("ver");
  EXPECT_NE(rejected.find("Unknown command:"), std::string::npos);
  EXPECT_EQ(rejected.find("Serial Number:"), std::string::npos);
  EXPECT_LT(rejected.find("Unknown command:"), rejected.find("MONITOR>"));
  line.Send("\r\n\r\n");
  line.ReadQuiet();
  // With no serial number set, the scenario's default is reported by "perr".
  EXPECT_NE(line.Command("perr").find("Serial Number: LS0012345\r\n"), std::string::npos);
}

// Walks the pointer chain from each area's anchor: the word at the anchor gives d; the word at d
// gives r; the word at d+4 points to the personality; and the word at r+8 points to the version
// text. upperHex is set opposite to echo, so replies in both hex cases are parsed.
TEST(SimMemory, PointerChainLeadsToPersonalityAndVersionInBothAreas) {
  for (const bool echo : {true, false}) {
    SCOPED_TRACE(echo ? "echo" : "no echo");
    sim::Scenario scenario;
    scenario.echo = echo;
    scenario.upperHex = !echo;
    ASSERT_EQ(sim::ApplyScenarioLine(scenario, "app D 6.00.0100 0xf1ff"), "");
    ASSERT_EQ(sim::ApplyScenarioLine(scenario, "boot D 2.01.0007 0x1234"), "");
    LibraryLine line(scenario);
    line.Command("CO D ");
    for (const auto& [anchor, version, personality] :
         {std::tuple{0x10120u, "6.00.0100", 0xF1FFu}, std::tuple{0x120u, "2.01.0007", 0x1234u}}) {
      const std::uint32_t d = ReadWordLikeHost(line, anchor);
      const std::uint32_t r = ReadWordLikeHost(line, d);
      const std::uint32_t p = ReadWordLikeHost(line, d + 4);
      const std::uint32_t v = ReadWordLikeHost(line, r + 8);
      EXPECT_EQ(
          ReadByteLikeHost(line, p).value_or(0) << 8 | ReadByteLikeHost(line, p + 1).value_or(0),
          personality);
      std::string text;
      // Reads nine bytes, the most a version text may hold.
      for (std::uint32_t i = 0; i < 9; ++i)
        text += static_cast<char>(ReadByteLikeHost(line, v + i).value_or('?'));
      EXPECT_EQ(text, version);
    }
    EXPECT_EQ(ReadByteLikeHost(line, 0x7FFF0), 0xFFu);  // never written: erased flash
  }
}

// Writes the personality's two bytes one at a time through "WF". The first write's echo must be
// followed by a line end. Afterwards the chain reads 0xF0FF, and the two adjacent writes form a
// single written range.
TEST(SimMemory, WriteStoresTheByteAndIsReportedAsWritten) {
  for (const bool echo : {true, false}) {
    sim::Scenario scenario;
    scenario.echo = echo;
    LibraryLine line(scenario);
    line.Command("CO P ");
    const auto places = line.model().Chain({'P', 0}, sim::Area::kApplication).places;
    const std::size_t before = line.heard().size();
    line.Command("WF " + sim::Hex(places.personality, 0, false) + " f0 ");
    const std::string high = line.heard().substr(before - 1);
    EXPECT_NE(high.find(">WF"), std::string::npos);
    EXPECT_NE(high.find('\n', high.find(">WF")), std::string::npos);
    line.Command("WF " + sim::Hex(places.personality + 1, 0, false) + " ff ");
    EXPECT_EQ(line.model().Chain({'P', 0}, sim::Area::kApplication).personality, 0xF0FF);
    const auto written = line.model().Memory({'P', 0}).WrittenRanges();
    ASSERT_EQ(written.size(), 1u);
    // Ranges are inclusive, so two adjacent bytes give {p, p+1}.
    EXPECT_EQ(written[0], (sim::AddressRange{places.personality, places.personality + 1}));
    EXPECT_TRUE(line.model().Memory({'M', 0}).WrittenRanges().empty());
  }
}

// The "Resetting learned" line must end before the prompt, and each unlearn is counted by the
// model.
TEST(SimUnlearn, ResettingLineThenPromptAndCounted) {
  LibraryLine line{sim::Scenario()};
  const std::string reply = line.Command("unlearn");
  const std::size_t resetting = reply.find("Resetting learned");
  ASSERT_NE(resetting, std::string::npos);
  EXPECT_LT(reply.find('\n', resetting), reply.find("MONITOR>", resetting));
  EXPECT_EQ(line.model().Unlearns(), 1);
}

// The reboot is sent while routed to M. The greeting must come no sooner than rebootMs and within
// 10 ms after it, with exactly two "boot:" lines before it. Nothing is routed afterwards, so the
// "CO D" sent meanwhile was not obeyed.
TEST(SimReboot, GreetsAfterItsDelayAndHearsNothingMeanwhile) {
  sim::Scenario scenario;
  scenario.rebootMs = 2500;
  scenario.chatterMs = 1000;
  LibraryLine line(scenario);
  line.Command("CO M ");
  line.ReadQuiet();
  const auto start = line.Now();
  line.Send("reboot\r\n");
  line.Send("CO D \r\n");  // lost while the library restarts
  std::string seen;
  ASSERT_TRUE(line.ReadUntil("ALIVE", seen));
  EXPECT_GE(line.Now() - start, 2500ms);
  EXPECT_LT(line.Now() - start, 2510ms);
  EXPECT_EQ(Occurrences(seen, "boot:"), 2u) << seen;
  EXPECT_EQ(Occurrences(seen + line.ReadQuiet(), "ALIVE"), 1u);
  EXPECT_FALSE(line.model().Routed());
  EXPECT_EQ(line.model().Reboots(), 1);
  // The reboot is recorded as M's command because the line was routed to M when it was sent.
  EXPECT_EQ(line.model().CommandsTo("M").back(), "reboot");
}

}  // namespace
}  // namespace dl::test
