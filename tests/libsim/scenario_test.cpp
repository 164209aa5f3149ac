// Scenario lines, board images and the memory's record of what was written.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "board_image.h"
#include "board_memory.h"
#include "pointer_chain.h"
#include "scenario.h"

namespace dl::test {
namespace {

using sim::AddressRange;

// Lines starting with '#' are skipped. "boards" lists the present boards, so S3 and P are absent.
// "app S" with no number reaches every sled, including S6. A "boot" line without a personality
// gives 0xFFFF.
TEST(SimScenario, TextSetsBoardsManners) {
  sim::Scenario scenario;
  const std::string error = sim::ApplyScenarioText(scenario, R"(# a small library
boards M D S1 S2
app S 6.01.0002 0xf5ff
boot M 2.00.0001
serial 00011686
block 0x800
checksum before
silent_after 4 1
throttle on
)");
  ASSERT_EQ(error, "");
  EXPECT_TRUE(scenario.Find({'S', 2})->present);
  EXPECT_FALSE(scenario.Find({'S', 3})->present);
  EXPECT_FALSE(scenario.Find({'P', 0})->present);
  EXPECT_EQ(scenario.Find({'S', 6})->application.version, "6.01.0002");
  EXPECT_EQ(scenario.Find({'S', 6})->application.personality, 0xF5FF);
  EXPECT_EQ(scenario.Find({'M', 0})->boot.version, "2.00.0001");
  EXPECT_EQ(scenario.Find({'M', 0})->boot.personality, 0xFFFF);
  EXPECT_EQ(scenario.serialNumber, "00011686");
  EXPECT_EQ(scenario.blockSize, 0x800u);
  EXPECT_EQ(scenario.checksum, sim::ChecksumUse::kBeforeBlock);
  EXPECT_EQ(scenario.silentAfterRequests, 4u);
  EXPECT_EQ(scenario.silentAttempts, 1u);
  EXPECT_TRUE(scenario.throttle);
  // A later "silent_after" without attempts resets them to 0 rather than keeping the earlier 1.
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "silent_after 7"), "");
  EXPECT_EQ(scenario.silentAfterRequests, 7u);
  EXPECT_EQ(scenario.silentAttempts, 0u);
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "silent_after off"), "");
  // "off" leaves the request count unset, not merely zero.
  EXPECT_FALSE(scenario.silentAfterRequests);
}

TEST(SimScenario, BadLinesAreRefusedWithTheirLineNumber) {
  for (const auto& [text, error] : std::initializer_list<std::pair<const char*, const char*>>{
           {"colour blue", "line 1: unknown scenario key: colour"},
           {"\nblock 0", "line 2: block: wants [BOARD] one number from 1 to 65536 (or BOARD off)"},
           {"block 12x", "line 1: block: wants [BOARD] one number from 1 to 65536 (or BOARD off)"},
           {"prefix 100", "line 1: prefix: wants two characters"},
           {"app Q 5.03.0012", "line 1: app: names no board: Q"},
           {"app M 5.03.00123", "line 1: app: version texts have at most 9 characters"},
           {"app M 5.03.0012 0x10000", "line 1: app: personality must be 0 to 0xffff"},
           {"echo maybe", "line 1: echo: wants on or off"},
           {"silent_after 1 2 3", "line 1: silent_after: wants off, or N [ATTEMPTS]"},
           {"silent_after", "line 1: silent_after: wants off, or N [ATTEMPTS]"},
           {"silent_after 4 x", "line 1: silent_after: wants off, or N [ATTEMPTS]"},
           {"checksum sometimes", "line 1: checksum: wants one of after, before, image, none"}}) {
    sim::Scenario scenario;
    EXPECT_EQ(sim::ApplyScenarioText(scenario, text), error);
  }
}

// A bare letter reaches every board of that letter (S1 and S3 both get silent_after), while "S3"
// reaches only sled 3. "all" reaches every board until "D connect_babble off" clears it from D.
// D's memory faults are kept in the order they were given.
TEST(SimScenario, FaultsLandOnTheNamedBoardsOnly) {
  sim::Scenario scenario;
  ASSERT_EQ(sim::ApplyScenarioText(scenario, R"(fault S silent_after 4 2
fault S3 wrong_letter_at 7
fault M hang_up_after 12
fault P beyond_end_at 2
fault P repeat_at 5
fault D rb_wrong_echo at 0x10123
fault D rb_babble 40000 nth 3
fault D wf_ignored always
fault all connect_babble 500
fault D connect_babble off
fault S4 repeat_from 3
fault M hashes_from 0
block S2 0x100
block 0x800
)"),
            "");
  const sim::BoardFaults& s3 = scenario.Find({'S', 3})->faults;
  EXPECT_EQ(s3.silentAfterRequests, 4u);
  EXPECT_EQ(s3.silentAttempts, 2u);
  EXPECT_EQ(s3.wrongLetterAt, 7u);
  EXPECT_EQ(scenario.Find({'S', 1})->faults.silentAfterRequests, 4u);
  EXPECT_FALSE(scenario.Find({'S', 1})->faults.wrongLetterAt);
  EXPECT_FALSE(scenario.Find({'M', 0})->faults.silentAfterRequests);
  EXPECT_EQ(scenario.Find({'M', 0})->faults.hangUpAfter, 12u);
  EXPECT_EQ(scenario.Find({'P', 0})->faults.beyondEndAt, 2u);
  // "beyond_end_at 2" without an offset takes the default offset checked here.
  EXPECT_EQ(scenario.Find({'P', 0})->faults.beyondEndOffset, 0x01000000u);
  EXPECT_EQ(scenario.Find({'P', 0})->faults.repeatAt, 5u);
  const auto& memory = scenario.Find({'D', 0})->faults.memory;
  ASSERT_EQ(memory.size(), 3u);
  EXPECT_EQ(memory[0].kind, sim::MemoryFault::Kind::kReadWrongEcho);
  EXPECT_EQ(memory[0].when.kind, sim::FaultWhen::Kind::kAt);
  EXPECT_EQ(memory[0].when.value, 0x10123u);
  EXPECT_EQ(memory[1].kind, sim::MemoryFault::Kind::kReadBabble);
  EXPECT_EQ(memory[1].ms, 40000u);
  // "nth 3" matches only when the first argument is 3, while "always" matches whatever is passed.
  EXPECT_TRUE(memory[1].when.Matches(3, 0) && !memory[1].when.Matches(2, 0));
  EXPECT_TRUE(memory[2].when.Matches(1, 0) && memory[2].when.Matches(9, 0x20000));
  EXPECT_EQ(scenario.Find({'T', 0})->faults.connectBabbleMs, 500u);
  EXPECT_FALSE(scenario.Find({'D', 0})->faults.connectBabbleMs);
  EXPECT_EQ(scenario.Find({'S', 4})->faults.repeatFrom, 3u);
  EXPECT_FALSE(scenario.Find({'S', 4})->faults.hashesFrom);
  // hashesFrom can hold 0 as a set value: M's is 0, while S4, which got repeat_from instead, has
  // none.
  EXPECT_EQ(scenario.Find({'M', 0})->faults.hashesFrom, 0u);
  EXPECT_EQ(scenario.Find({'S', 2})->blockSize, 0x100u);
  // Only S2 got its own block size; the plain "block" line sets the scenario-wide one instead.
  EXPECT_FALSE(scenario.Find({'S', 3})->blockSize);
  EXPECT_EQ(scenario.blockSize, 0x800u);

  // "fault S off" clears every fault on the sleds, including the connect babble that "all" gave
  // them.
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "fault S off"), "");
  EXPECT_FALSE(scenario.Find({'S', 3})->faults.wrongLetterAt);
  EXPECT_FALSE(scenario.Find({'S', 3})->faults.connectBabbleMs);
}

// "strict" defaults to on. In "babble_on", command words are stored upper-cased and "forever" is
// stored as no time. Because a later "unlearn off" removed the earlier "Unlearn 10", that key is
// matched without regard to case.
TEST(SimScenario, LibraryManners) {
  sim::Scenario scenario;
  EXPECT_TRUE(scenario.strict);
  ASSERT_EQ(sim::ApplyScenarioText(scenario, R"(strict off
ver_silent 3
ver_reply no_0x
unlearn_reply no_prompt
babble_gap_ms 250
babble_on ver forever
babble_on rb 4000
babble_on Unlearn 10
babble_on unlearn off
odd_lines 4
hash_prefix 3
short_hex on
stray_after_count on
)"),
            "");
  EXPECT_FALSE(scenario.strict);
  EXPECT_EQ(scenario.verSilence, sim::VerSilence::kFirstAsks);
  EXPECT_EQ(scenario.verSilentAsks, 3u);
  EXPECT_EQ(scenario.verReply, sim::VerReply::kNo0x);
  EXPECT_EQ(scenario.unlearnReply, sim::UnlearnReply::kNoPrompt);
  EXPECT_EQ(scenario.babbleGapMs, 250u);
  EXPECT_EQ(scenario.babbleOn, (std::map<std::string, std::optional<std::uint32_t>>{
                                   {"VER", std::nullopt}, {"RB", 4000u}}));
  EXPECT_EQ(scenario.oddLinesEvery, 4u);
  EXPECT_EQ(scenario.hashPrefix, 3u);
  EXPECT_TRUE(scenario.shortHex);
  EXPECT_TRUE(scenario.strayAfterCount);
  // "until_run" selects a different silence mode instead of a count.
  ASSERT_EQ(sim::ApplyScenarioLine(scenario, "ver_silent until_run"), "");
  EXPECT_EQ(scenario.verSilence, sim::VerSilence::kUntilRun);
  // "babble_on off" empties the whole map.
  ASSERT_EQ(sim::ApplyScenarioText(scenario, "babble_on off\nbabble_gap_ms 0\n"), "");
  EXPECT_TRUE(scenario.babbleOn.empty());
  EXPECT_EQ(scenario.babbleGapMs, 0u);
}

// ApplyScenarioLine reports errors without the "line N:" prefix that ApplyScenarioText adds. A
// refused line must leave M's memory faults and block size unset.
TEST(SimScenario, BadFaultLinesChangeNothing) {
  for (const auto& [line, error] : std::initializer_list<std::pair<const char*, const char*>>{
           {"fault", "fault: wants a board, a fault and its values"},
           {"fault Q silent_after 3", "fault: names no board: Q"},
           {"fault M sleepy 3", "fault: knows no fault sleepy"},
           {"fault M repeat_at 1", "fault: repeat_at wants off or one number from 2"},
           {"fault M repeat_from 1", "fault: repeat_from wants off or one number from 2"},
           {"fault M hashes_from many", "fault: hashes_from wants off or one number from 0"},
           {"fault M hang_up_after", "fault: hang_up_after wants off or one number from 1"},
           {"fault M silent_after 3 2 1", "fault: silent_after wants off, or N [DOWNLOADS]"},
           {"fault M silent_after", "fault: silent_after wants off, or N [DOWNLOADS]"},
           {"fault M beyond_end_at 0", "fault: beyond_end_at wants off, or N [OFFSET]"},
           {"fault M rb_silent", "fault: wants when it strikes: always, nth N or at ADDRESS"},
           {"fault M rb_silent nth 0", "fault: wants when it strikes: always, nth N or at ADDRESS"},
           {"fault M wf_ignored at", "fault: wants when it strikes: always, nth N or at ADDRESS"},
           {"fault M rb_babble always",
            "fault: wants a babble time in ms (up to 3600000) and when"},
           {"fault M off now", "fault: off wants nothing after it"},
           {"block Q 0x100", "block: names no board: Q"},
           {"block M 0", "block: wants [BOARD] one number from 1 to 65536 (or BOARD off)"},
           {"ver_silent sometimes",
            "ver_silent: wants off, always, until_run or a number of queries"},
           {"ver_reply brief", "ver_reply: wants one of full, no_0x, no_display"},
           {"strict maybe", "strict: wants on or off"},
           {"babble_on ver", "babble_on: wants off, or a command word and MS, forever or off"},
           {"babble_on hello 100",
            "babble_on: wants off, or a command word and MS, forever or off"},
           {"babble_on ver always",
            "babble_on: wants off, or a command word and MS, forever or off (MS up to 3600000)"},
           {"babble_gap_ms 5001", "babble_gap_ms: wants one number from 0 to 5000"}}) {
    SCOPED_TRACE(line);
    sim::Scenario scenario;
    EXPECT_EQ(sim::ApplyScenarioLine(scenario, line), error);
    EXPECT_TRUE(scenario.Find({'M', 0})->faults.memory.empty());
    EXPECT_FALSE(scenario.Find({'M', 0})->blockSize);
  }
}

// Each key must appear at the start of an indented help line followed by a space, and each fault
// must appear in the form "fault BOARD name ".
TEST(SimScenario, HelpNamesEveryKey) {
  const std::string_view help = sim::ScenarioHelp();
  ASSERT_GE(sim::ScenarioKeys().size(), 40u);
  for (const std::string_view key : sim::ScenarioKeys())
    EXPECT_NE(help.find("\n  " + std::string(key) + " "), std::string::npos) << key;
  for (const char* fault :
       {"silent_after", "wrong_letter_at", "wrong_number_at", "hang_up_after", "beyond_end_at",
        "repeat_at", "repeat_from", "hashes_from", "connect_babble", "rb_wrong_echo", "rb_silent",
        "rb_babble", "rb_babble_value", "wf_silent", "wf_ignored", "wf_unanswered"})
    EXPECT_NE(help.find("fault BOARD " + std::string(fault) + " "), std::string::npos) << fault;
}

TEST(SimBoardImage, CarriesTheChainOrIsRefusedWhenItCannot) {
  sim::ImageLayout layout;
  layout.loadAddress = 0x4000;
  // The image ends exactly kChainSpan bytes past 0x10120, the smallest size that still holds the
  // whole chain.
  layout.size = 0x10120 - 0x4000 + sim::kChainSpan;
  layout.version = "9.99.0001";
  layout.personality = 0xF5FF;
  const auto image = sim::BuildBoardImage(layout);
  ASSERT_TRUE(image);
  sim::BoardMemory memory;
  memory.Write(layout.loadAddress, *image);
  const auto chain = sim::FollowChain(memory, sim::Area::kApplication);
  EXPECT_EQ(sim::VersionForDisplay(chain.version), "9.99.0001");
  EXPECT_EQ(chain.personality, 0xF5FF);

  --layout.size;  // the personality's low byte would fall outside
  EXPECT_FALSE(sim::BuildBoardImage(layout));
  layout.loadAddress = 0x10121;  // the anchor would lie before the image
  layout.size = 0x1000;
  // The load address lies one past 0x10120, so the anchor falls before the image and the build is
  // refused.
  EXPECT_FALSE(sim::BuildBoardImage(layout));
}

// Written ranges are inclusive, sorted by start, and merged when they touch. A write crossing the
// top of the address space splits into two ranges. Preset bytes are never listed.
TEST(SimBoardMemory, WrittenRangesMergeWhenTheyTouchOrOverlap) {
  sim::BoardMemory memory;
  const std::vector<std::uint8_t> four(4, 0xAB);
  memory.Write(0x100, four);       // 100-103
  memory.Write(0x108, four);       // 108-10b
  memory.Write(0x104, four);       // touches both: 100-10b
  memory.Write(0x200, four);       // apart
  memory.WriteByte(0x1FF, 1);      // touches it from below
  memory.Write(0xFFFFFFFE, four);  // wraps round to 0-1
  memory.Preset(0x300, four);      // the factory's, not the host's
  EXPECT_EQ(memory.WrittenRanges(),
            (std::vector<AddressRange>{
                {0x0, 0x1}, {0x100, 0x10B}, {0x1FF, 0x203}, {0xFFFFFFFE, 0xFFFFFFFF}}));
  EXPECT_EQ(memory.Read(0x1), 0xAB);
  EXPECT_EQ(memory.Read(0x300), 0xAB);
  // 0x304 is just past the four preset bytes, so it reads as erased flash.
  EXPECT_EQ(memory.Read(0x304), 0xFF);
  // Words are little-endian: 01 at 0x1FF becomes the low byte, followed by three 0xAB bytes.
  EXPECT_EQ(memory.ReadWord(0x1FF), 0xABABAB01u);
}

}  // namespace
}  // namespace dl::test
