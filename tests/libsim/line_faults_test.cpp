// The line's pace and the faults a scenario can switch on, each as the host would meet it.
#include <gtest/gtest.h>

#include "board_image.h"
#include "library_line.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

using sim::Micros;
using namespace std::chrono_literals;

// Builds a test image of `size` bytes that loads at 0x10000, the address the "DL M  00010000"
// commands below name; value() assumes the build succeeds.
std::vector<std::uint8_t> MainImage(std::uint32_t size) {
  sim::ImageLayout layout;
  layout.loadAddress = 0x10000;
  layout.size = size;
  return sim::BuildBoardImage(layout).value();
}

// ApplyScenarioLine returns an empty string when a setting is accepted and error text otherwise; a
// rejected setting fails the test with the setting shown, but the scenario is still returned.
sim::Scenario With(std::initializer_list<const char*> settings) {
  sim::Scenario scenario;
  for (const char* setting : settings)
    EXPECT_EQ(sim::ApplyScenarioLine(scenario, setting), "") << setting;
  return scenario;
}

// At 38400 baud with ten bits per byte the line carries 3840 bytes a second, so one byte takes
// 1/3840 s (about 260 µs) whichever way it travels.
TEST(SimThrottle, BytesTakeTenBitsAt38400InBothDirections) {
  EXPECT_EQ(sim::ThrottledDuration(3840), 1s);
  sim::LibraryModel model(With({"throttle on", "echo off"}));
  // The prompt the library sits at: eight bytes, one after the other.
  std::vector<Micros> times;
  // NextByteAt gives the due time of the next pending byte, or nothing once none is left; TakeByte
  // consumes that byte so the next call moves on to the one after.
  while (auto at = model.NextByteAt(Micros{0})) {
    times.push_back(*at);
    model.TakeByte(*at);
  }
  ASSERT_EQ(times.size(), 8u);
  EXPECT_EQ(times.front(), sim::ThrottledDuration(1));
  EXPECT_EQ(times.back(), sim::ThrottledDuration(8));

  // A command is acted on once its line end (CR LF: a strict monitor judges the line whole) has
  // come through the line, and the reply then takes its own time.
  const Micros sent{1'000'000};
  const std::string command = "ver\r\n";
  model.Receive(std::span(reinterpret_cast<const std::uint8_t*>(command.data()), command.size()),
                sent);
  // "ver\r\n" is five bytes, so the library has the whole line five byte times after `sent`; the
  // reply's first byte lands one byte time later, and its last byte reply.size() byte times later,
  // so there is no gap between reply bytes.
  const Micros heard = sent + sim::ThrottledDuration(command.size());
  std::string reply;
  Micros first{0};
  Micros last{0};
  while (auto at = model.NextByteAt(sent)) {
    if (reply.empty()) first = *at;
    last = *at;
    reply += static_cast<char>(model.TakeByte(*at));
  }
  ASSERT_NE(reply.find("Serial Number:"), std::string::npos);
  EXPECT_EQ(first, heard + sim::ThrottledDuration(1));
  EXPECT_EQ(last, heard + sim::ThrottledDuration(reply.size()));
}

// 3840 * 2 = 7680 image bytes take exactly 2 s on the throttled line, which is the lower bound;
// the 2200 ms upper bound leaves about 768 byte times for everything else.
TEST(SimThrottle, DownloadTakesTheTimeOfItsBytes) {
  LibraryLine line(With({"throttle on", "block 0x800"}));
  const auto image = MainImage(3840 * 2);
  line.Command("CO M ");
  const auto start = line.Now();
  line.Send("DL M  00010000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  EXPECT_GE(line.Now() - start, 2s);
  // ...and of the requests, headers and sums around them: some 8200 bytes in all.
  EXPECT_LT(line.Now() - start, 2200ms);
}

// After three requests the library goes quiet, so the first download stops short and is recorded
// as silenced; a second attempt after a pause completes, so this scenario only affects the first
// download.
TEST(SimFaults, SilenceAfterRequestsThenTheNextAttemptCompletes) {
  LibraryLine line(With({"silent_after 3 1"}));
  const auto image = MainImage(0x1000);
  line.Command("CO M ");
  line.Send("DL M  00010000 \r\n");
  const ServedDownload stalled = ServeDownload(line, image, {}, 60000);
  EXPECT_FALSE(stalled.ended);
  EXPECT_EQ(stalled.requests.size(), 3u);
  EXPECT_EQ(line.model().Downloads()[0].outcome, sim::DownloadRecord::Outcome::kSilenced);

  line.Wait(6000);  // the host's pause before its one restart
  line.Send("DL M  00010000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  ASSERT_EQ(line.model().Downloads().size(), 2u);
  EXPECT_EQ(line.model().Downloads()[1].outcome, sim::DownloadRecord::Outcome::kComplete);
}

// `which` is the 0-based index of the request that names the wrong board, so "wrong_letter_at 2"
// spoils the second request (asking for D instead of M) and "wrong_number_at 1" spoils the first
// (S4 instead of S3).
TEST(SimFaults, RequestNamesAnotherBoardLetterOrNumber) {
  struct Case {
    const char* setting;
    const char* connect;
    const char* download;
    std::size_t which;
    const char* request;
  };
  for (const Case& c :
       {Case{"wrong_letter_at 2", "CO M ", "DL M  00010000 ", 1, "SC D  00000000 00000400 "},
        Case{"wrong_number_at 1", "CO S3", "DL S3 00004000 ", 0, "SB S4 00000000 00000400 "}}) {
    SCOPED_TRACE(c.setting);
    LibraryLine line(With({c.setting}));
    line.Command(c.connect);
    line.Send(std::string(c.download) + "\r\n");
    // The first line back is the download command's own echo, not a request.
    line.ReadLine();  // echo
    std::vector<std::string> requests;
    // Each request before the spoiled one is answered with a 0x400-byte block of the image, so the
    // library goes on to ask for the next one.
    for (std::size_t i = 0; i <= c.which; ++i) {
      requests.push_back(line.ReadLine().value_or(""));
      if (i < c.which) {
        const auto& image = MainImage(0x1000);
        // Skipping "CO " leaves the two-character board name, "M " or "S3", which the reply header
        // repeats.
        const std::string who = c.connect + 3;
        line.Send(">SB " + who.substr(0, 2) + " 00000000 00000400 " +
                  std::string(image.begin(), image.begin() + 0x400));
      }
    }
    EXPECT_EQ(requests[c.which], std::string(c.request) + "\r\n");
  }
}

// With until_reboot the main board's connect gets only its echo until the library reboots, and
// then one "ALIVE"; with always it never answers, while board D answers "ALIVE" either way.
TEST(SimFaults, MainBoardIgnoresItsConnectUntilTheLibraryReboots) {
  for (const bool always : {false, true}) {
    LibraryLine line(With({always ? "main_no_connect always" : "main_no_connect until_reboot"}));
    // Command plus a further quiet read that still adds up to just the echo means no greeting and
    // no prompt came.
    EXPECT_EQ(line.Command("CO M ") + line.ReadQuiet(8000), "CO M \r\n");
    EXPECT_NE(line.Command("CO D ").find("ALIVE"), std::string::npos);
    line.Send("reboot\r\n");
    std::string seen;
    ASSERT_TRUE(line.ReadUntil("ALIVE", seen));
    // Drains the rest of the boot output so the next count of "ALIVE" comes only from the new
    // connect.
    line.ReadQuiet();
    EXPECT_EQ(Occurrences(line.Command("CO M ") + line.ReadQuiet(8000), "ALIVE"), always ? 0u : 1u);
  }
}

// Here the main board answers its first connect and stops answering only after RU; a reboot brings
// it back.
TEST(SimFaults, MainBoardBackAtWorkIgnoresItsConnectUntilTheLibraryReboots) {
  LibraryLine line(With({"main_no_connect after_run"}));
  EXPECT_NE(line.Command("CO M ").find("ALIVE"), std::string::npos);
  line.Command("CO 0");
  line.Send("RU\r\n");
  line.ReadQuiet();
  EXPECT_EQ(line.Command("CO M ") + line.ReadQuiet(8000), "CO M \r\n");
  line.Send("reboot\r\n");
  std::string seen;
  ASSERT_TRUE(line.ReadUntil("ALIVE", seen));
  line.ReadQuiet();
  EXPECT_NE(line.Command("CO M ").find("ALIVE"), std::string::npos);
}

// With chatter every 1000 ms, 150000 ms should give about 150 "boot:" lines; the library never
// greets, stays booting and ignores a connect.
TEST(SimFaults, RebootThatNeverGreetsKeepsChattering) {
  LibraryLine line(With({"reboot_never_greets on", "chatter_ms 1000"}));
  line.Send("reboot\r\n");
  const std::string said = line.ReadFor(150000);
  EXPECT_EQ(said.find("ALIVE"), std::string::npos);
  EXPECT_GE(Occurrences(said, "boot:"), 149u);
  EXPECT_TRUE(line.model().Booting());
  line.Send("CO M \r\n");
  EXPECT_EQ(line.ReadFor(3000).find("ALIVE"), std::string::npos);
}

TEST(SimFaults, NoiseLinesHoldNothingTheHostLooksFor) {
  LibraryLine line(With({"garbage_every 1"}));
  line.Command("ver");
  line.Command("CO P ");
  line.Command("unlearn");
  line.Command("RB 10120 ");
  line.Command("CO 0");
  std::string noise;
  std::string heard = line.heard();
  // Splits everything heard into lines that keep their '\n'; when no '\n' is left, substr with
  // npos takes the tail and `start` jumps to the end.
  for (std::size_t start = 0; start < heard.size();) {
    const std::size_t end = heard.find('\n', start);
    const std::string one = heard.substr(start, end == std::string::npos ? end : end - start + 1);
    start = end == std::string::npos ? heard.size() : end + 1;
    // A line with no capital letter, '#', '>', 's' or 'x' is counted as noise; at least eight such
    // lines must appear across the five commands.
    if (one.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ#>sx") == std::string::npos) noise += one;
  }
  EXPECT_GE(Occurrences(noise, "\n"), 8u) << heard;
  // Noise never splits a unit: the byte read still follows the address echo directly.
  EXPECT_NE(heard.find("RB 10120 \r\n40\r\n"), std::string::npos) << heard;
}

// The lossy line should equal the clean one with every fourth byte removed, at 0-based indices 3,
// 7, 11 and so on.
TEST(SimFaults, LineLosesEveryNthByteToTheHost) {
  LibraryLine clean{sim::Scenario()};
  LibraryLine lossy(With({"drop_to_host 4"}));
  for (LibraryLine* line : {&clean, &lossy}) {
    line->Send("ver\r\n");
    line->ReadQuiet();
  }
  std::string expected;
  for (std::size_t i = 0; i < clean.heard().size(); ++i) {
    if ((i + 1) % 4 != 0) expected += clean.heard()[i];
  }
  EXPECT_EQ(lossy.heard(), expected);
}

TEST(SimFaults, BytesLostFromTheHostAreAskedForAgain) {
  LibraryLine line(With({"drop_from_host 3000"}));
  const auto image = MainImage(0x3000);
  line.Command("CO M ");
  line.Send("DL M  00010000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  const auto& record = line.model().Downloads()[0];
  EXPECT_EQ(record.outcome, sim::DownloadRecord::Outcome::kComplete);
  // At least three blocks had to be asked for again, and the loop below checks that every image
  // byte still landed in M's memory from 0x10000 on, so the re-sent blocks made good each loss.
  EXPECT_GE(record.askedAgain, 3u);
  for (std::uint32_t i = 0; i < image.size(); ++i)
    ASSERT_EQ(line.model().Memory({'M', 0}).Read(0x10000 + i), image[i]) << i;
}

}  // namespace
}  // namespace dl::test
