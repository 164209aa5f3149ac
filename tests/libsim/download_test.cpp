// The board-driven download: the board pulls the image block by block, checks the sums, stores
// the bytes at the load address and then reports the version the image carries.
#include <gtest/gtest.h>

#include "board_image.h"
#include "library_line.h"
#include "monitor_words.h"

namespace dl::test {
namespace {

using sim::BoardId;

// Builds a board image through sim::BuildBoardImage from the load address, size, version and
// personality given, and takes its value at once, so each layout passed here must be one the
// builder accepts.
std::vector<std::uint8_t> Image(std::uint32_t load, std::uint32_t size, const char* version,
                                std::uint16_t personality = 0xFFFF) {
  sim::ImageLayout layout;
  layout.loadAddress = load;
  layout.size = size;
  layout.version = version;
  layout.personality = personality;
  return sim::BuildBoardImage(layout).value();
}

// Reads the board's memory back one byte at a time from address on, so a test can compare what the
// board stored with the image byte for byte.
std::vector<std::uint8_t> Stored(const sim::LibraryModel& model, BoardId board,
                                 std::uint32_t address, std::size_t size) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < size; ++i)
    bytes.push_back(model.Memory(board).Read(address + static_cast<std::uint32_t>(i)));
  return bytes;
}

// One parameter of the whole-download suite: a name for the test and for printed output, and
// scenario lines applied one by one before the line is opened.
struct Manners {
  const char* name;
  std::vector<const char*> scenario;
};

// Lets googletest print a parameter as its name instead of its raw bytes.
void PrintTo(const Manners& manners, std::ostream* out) {
  *out << manners.name;
}

class SimWholeDownload : public ::testing::TestWithParam<Manners> {};

TEST_P(SimWholeDownload, StoresTheImageAndReportsItsVersion) {
  sim::Scenario scenario;
  // ApplyScenarioLine answers with an empty string when it accepts a line, so any refused setting
  // stops the test here.
  for (const char* setting : GetParam().scenario)
    ASSERT_EQ(sim::ApplyScenarioLine(scenario, setting), "");
  // Opened only after every setting has been applied, as LibraryLine takes the scenario when it is
  // made.
  LibraryLine line(scenario);
  // 0x10000 bytes at 0x4000: the application chain from 0x10120 lies inside, past the middle.
  const auto image = Image(0x4000, 0x10000 - 0x123, "7.02.0031", 0xF0FF);
  // Routes the line to board S3; ServeDownload answers for the board that model().Routed() names.
  line.Command("CO S3");
  line.Send("\r\n\r\n");  // as the host does after the greeting: two more prompts
  line.Send("DL S3 00004000 \r\n");
  const ServedDownload served = ServeDownload(line, image);
  // ended is set only when the board's end marker, a '>DL' or '>DB' line, came; if it did not,
  // what the board said is printed.
  ASSERT_TRUE(served.ended) << served.heard;

  const sim::LibraryModel& model = line.model();
  EXPECT_EQ(Stored(model, {'S', 3}, 0x4000, image.size()), image);
  const auto written = model.Memory({'S', 3}).WrittenRanges();
  ASSERT_EQ(written.size(), 1u);
  // Written ranges are inclusive: 0x4000 + 65245 - 1 = 0x13EDC. A single range means every block
  // landed right after the one before.
  EXPECT_EQ(written[0], (sim::AddressRange{0x4000, 0x4000 + 0x10000 - 0x123 - 1}));
  // The chain is followed in the stored bytes, so version and personality come back only if the
  // application chain inside the image was stored where the image puts it.
  const auto chain = model.Chain({'S', 3}, sim::Area::kApplication);
  EXPECT_EQ(sim::VersionForDisplay(chain.version), "7.02.0031");
  EXPECT_EQ(chain.personality, 0xF0FF);
  ASSERT_EQ(model.Downloads().size(), 1u);
  EXPECT_EQ(model.Downloads()[0].outcome, sim::DownloadRecord::Outcome::kComplete);
  EXPECT_EQ(model.Downloads()[0].checksumErrors, 0u);
  EXPECT_EQ(model.Downloads()[0].askedAgain, 0u);  // no request was lost to the host's reader
  // Other boards are untouched.
  EXPECT_TRUE(model.Memory({'S', 2}).WrittenRanges().empty());
  // 0x10000 - 0x123 = 65536 - 291 = 65245, the byte count the report prints in decimal.
  EXPECT_NE(model.Report().find("board S3 download DL at 0x00004000 bytes 65245"),
            std::string::npos);
}

// Every variant must end with the same stored image, version and records; the last argument names
// each test after its Manners.name.
INSTANTIATE_TEST_SUITE_P(
    BoardManners, SimWholeDownload,
    ::testing::Values(
        Manners{"ChecksumAfterEachBlock", {}},
        Manners{"ChecksumBeforeEachBlock", {"checksum before", "block 0x800"}},
        Manners{"OneChecksumOverTheImage", {"checksum image", "block 4096"}},
        Manners{"NoChecksums", {"checksum none", "block 100"}},
        Manners{"KnownImageLength", {"image_length 65245", "block 0x1000"}},
        Manners{"LowerCaseTabsHashesNoEcho",
                {"lower on", "tabs on", "hashes 3", "echo off", "hex upper"}},
        Manners{"NoisyThrottledLine", {"garbage_every 3", "throttle on", "block 0x2000"}},
        Manners{"LinesTheHostDropsHashesShortHexStray",
                {"odd_lines 1", "hash_prefix 3", "short_hex on", "stray_after_count on"}},
        Manners{"AllOfItLowerCaseTabsNoEcho",
                {"odd_lines 2", "hash_prefix 1", "short_hex on", "stray_after_count on", "lower on",
                 "tabs on", "echo off"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimDownload, RequestsAreLaidOutForTheHostsTokenReader) {
  sim::Scenario scenario;
  // With blocks of 0x400 and an image of 0x500 bytes, the second block gets only the 0x100 bytes
  // left, and the request at 0x500 is answered with a count of 0.
  scenario.blockSize = 0x400;
  LibraryLine line(scenario);
  const auto image = Image(0x10000, 0x500, "5.03.0012");
  line.Command("CO M ");
  line.Send("DL M  00010000 \r\n");
  const ServedDownload served = ServeDownload(line, image);
  ASSERT_TRUE(served.ended);
  // Bytes then sum per block, the short block at the end, one empty block that ends it.
  EXPECT_EQ(served.requests,
            (std::vector<std::string>{"SB M  00000000 00000400 ", "SC M  00000000 00000400 ",
                                      "SB M  00000400 00000400 ", "SC M  00000400 00000100 ",
                                      "SB M  00000500 00000400 "}));
  // The end marker carries the offset reached, 0x500, which is the image's full size.
  EXPECT_NE(served.heard.find(">DL M  00000500 done\r\n"), std::string::npos) << served.heard;
}

TEST(SimDownload, NoiseTheHostsTokenReaderMustCopeWith) {
  sim::Scenario scenario;
  // Settings that make the board's requests harder to break into tokens; each must be accepted.
  for (const char* setting :
       {"odd_lines 2", "hash_prefix 3", "short_hex on", "stray_after_count on"})
    ASSERT_EQ(sim::ApplyScenarioLine(scenario, setting), "");
  LibraryLine line(scenario);
  const auto image = Image(0x10000, 0x500, "5.03.0012");
  line.Command("CO M ");
  line.Send("DL M  00010000 \r\n");
  const ServedDownload served = ServeDownload(line, image);
  ASSERT_TRUE(served.ended);
  // askedAgain stays 0 only if HostTokens parsed every noisy request and the host answered each
  // one the first time.
  EXPECT_EQ(line.model().Downloads()[0].askedAgain, 0u);  // no request was lost to the reader
  // '#' runs in front, numbers without leading zeros, a stray character behind the count.
  EXPECT_EQ(served.requests,
            (std::vector<std::string>{"SB M  0 400*", "SC M  0 400z", "SB M  400 400x",
                                      "SC M  400 100;", "SB M  500 400*"}));
  // hash_prefix 3 puts three '#' marks on the request's own line; ServeDownload skips each one as
  // a token of its own.
  EXPECT_NE(line.heard().find("\n###SB M  0 400*\r\n"), std::string::npos);
  // Before every second request a line that is '>' with another pair, or 'S' with another letter.
  EXPECT_NE(line.heard().find("\nSTATUS ok\r\n###SC M  0 400z"), std::string::npos);
  EXPECT_NE(line.heard().find("\n>SB busy\r\n###SC M  400 100;"), std::string::npos);
}

TEST(SimDownload, TakesTheCountTheReplyHeaderCarries) {
  // Blocks of 0x200 are smaller than the board's 0x1000 and blocks of 0x4000 are larger, so the
  // override is tried in both directions.
  for (const std::uint32_t override : {0x200u, 0x4000u}) {
    SCOPED_TRACE(override);
    sim::Scenario scenario;
    scenario.blockSize = 0x1000;
    LibraryLine line(scenario);
    const auto image = Image(0x10000, 0x9000, "5.03.0012");
    line.Command("CO M ");
    line.Send("DL M  00010000 \r\n");
    HostManners manners;
    manners.blockOverride = override;
    ASSERT_TRUE(ServeDownload(line, image, manners).ended);
    EXPECT_EQ(Stored(line.model(), {'M', 0}, 0x10000, image.size()), image);
    // Blocks are the image size divided by the override, rounded up: 0x9000 / 0x200 = 72, and
    // (0x9000 + 0x3FFF) / 0x4000 = 3, that is 0x4000, 0x4000 and 0x1000.
    EXPECT_EQ(line.model().Downloads()[0].blocks, (0x9000 + override - 1) / override);
  }
}

TEST(SimDownload, WrongSumIsAskedAgainThenGivenUp) {
  sim::Scenario scenario;
  // Two retries allow three tries of each block.
  scenario.retries = 2;
  const auto image = Image(0x10000, 0x800, "5.03.0012");
  {
    LibraryLine line(scenario);
    line.Command("CO M ");
    line.Send("DL M  00010000 \r\n");
    int wrong = 1;
    HostManners once;
    // wrong-- > 0 holds only on the first call, so only the first sum sent is one too high and
    // every later one is right.
    once.sum = [&](std::uint32_t, std::uint32_t, std::uint32_t sum) { return sum + (wrong-- > 0); };
    const ServedDownload served = ServeDownload(line, image, once);
    ASSERT_TRUE(served.ended);
    EXPECT_EQ(served.requests[2], "SB M  00000000 00000400 ");  // the same block again
    EXPECT_EQ(line.model().Downloads()[0].checksumErrors, 1u);
    EXPECT_EQ(Stored(line.model(), {'M', 0}, 0x10000, image.size()), image);
  }
  {
    LibraryLine line(scenario);
    line.Command("CO M ");
    line.Send("DL M  00010000 \r\n");
    HostManners always;
    // Inverting every sum makes every try of the first block fail.
    always.sum = [](std::uint32_t, std::uint32_t, std::uint32_t sum) { return ~sum; };
    // A quiet time longer than the default 20000 ms gives the board room for all its tries and the
    // abort message.
    const ServedDownload served = ServeDownload(line, image, always, 30000);
    EXPECT_FALSE(served.ended);
    EXPECT_NE(served.heard.find("Download aborted"), std::string::npos);
    // One try plus two retries, each a bytes request and a sum request: 3 × 2 = 6.
    EXPECT_EQ(served.requests.size(), 6u);  // three tries of bytes and sum
    EXPECT_EQ(line.model().Downloads()[0].outcome, sim::DownloadRecord::Outcome::kAborted);
    EXPECT_TRUE(line.model().Memory({'M', 0}).WrittenRanges().empty());
  }
}

TEST(SimDownload, QuietHostIsAskedAgainAfterItsTimeout) {
  sim::Scenario scenario;
  // The host never answers, so each request waits the full 4000 ms of the virtual clock; one retry
  // means two requests before the abort.
  scenario.replyTimeoutMs = 4000;
  scenario.retries = 1;
  LibraryLine line(scenario);
  line.Command("CO M ");
  const auto start = line.Now();
  line.Send("DL M  00010000 \r\n");
  std::string seen;
  ASSERT_TRUE(line.ReadUntil("SB M  00000000", seen));
  ASSERT_TRUE(line.ReadUntil("SB M  00000000", seen));
  // The repeated request comes 4000 ms after the first, within 10 ms of the virtual clock.
  EXPECT_GE(line.Now() - start, std::chrono::milliseconds(4000));
  EXPECT_LT(line.Now() - start, std::chrono::milliseconds(4010));
  ASSERT_TRUE(line.ReadUntil("Download aborted", seen));
  EXPECT_GE(line.Now() - start, std::chrono::milliseconds(8000));
  EXPECT_EQ(line.ReadQuiet(), "\r\n" + scenario.prompt);
  // Back at the monitor: commands work again.
  const std::size_t before = line.heard().size();
  line.Command("CO 0");
  // The search starts one character back, so the prompt's last character, read before the command,
  // joins its echo as ">CO 0".
  EXPECT_NE(line.heard().find(">CO 0", before - 1), std::string::npos);
}

TEST(SimDownload, MonitorCommandInTheMiddleEndsTheDownload) {
  LibraryLine line{sim::Scenario()};
  line.Command("CO M ");
  line.Send("DL M  00010000 \r\n");
  line.ReadLine();  // echo
  line.ReadLine();  // first request
  // Sent after the DL echo and the first request have been read, so the download is running when
  // the routing command arrives.
  line.Send("CO P \r\n");
  std::string seen;
  // The routed board's ALIVE answer shows that the monitor, not the download, took the command.
  ASSERT_TRUE(line.ReadUntil("ALIVE", seen));
  EXPECT_EQ(line.model().Routed(), (BoardId{'P', 0}));
  EXPECT_EQ(line.model().Downloads()[0].outcome, sim::DownloadRecord::Outcome::kInterrupted);
}

TEST(SimDownload, BootImageGoesToItsAddressAndKeepsTheApplication) {
  LibraryLine line{sim::Scenario()};
  sim::ImageLayout layout;
  // A boot-area image at address 0, sent with DB rather than DL.
  layout.loadAddress = 0;
  layout.size = 0x3000;
  layout.area = sim::Area::kBoot;
  layout.version = "1.10.0004";
  const auto image = sim::BuildBoardImage(layout).value();
  line.Command("CO D ");
  line.Send("DB D  00000000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  EXPECT_EQ(sim::VersionForDisplay(line.model().Chain({'D', 0}, sim::Area::kBoot).version),
            "1.10.0004");
  // This test sets no application for board D, so the version and personality checked here come
  // from the default scenario, and the boot download must leave them as they were.
  EXPECT_EQ(sim::VersionForDisplay(line.model().Chain({'D', 0}, sim::Area::kApplication).version),
            "5.03.0011");
  EXPECT_EQ(line.model().Chain({'D', 0}, sim::Area::kApplication).personality, 0xF1FF);
}

}  // namespace
}  // namespace dl::test
