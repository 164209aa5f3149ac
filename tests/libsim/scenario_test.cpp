// Scenario lines, board images and the memory's record of what was written.
#include <gtest/gtest.h>

#include "board_image.h"
#include "board_memory.h"
#include "pointer_chain.h"
#include "scenario.h"

namespace dl::test {
namespace {

using sim::AddressRange;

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
           {"checksum sometimes", "line 1: checksum: wants one of after, before, image, none"}}) {
    sim::Scenario scenario;
    EXPECT_EQ(sim::ApplyScenarioText(scenario, text), error);
  }
}

TEST(SimBoardImage, CarriesTheChainOrIsRefusedWhenItCannot) {
  sim::ImageLayout layout;
  layout.loadAddress = 0x4000;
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
  EXPECT_FALSE(sim::BuildBoardImage(layout));
}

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
  EXPECT_EQ(memory.Read(0x304), 0xFF);
  EXPECT_EQ(memory.ReadWord(0x1FF), 0xABABAB01u);
}

}  // namespace
}  // namespace dl::test
