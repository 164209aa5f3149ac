// Faults of one board's downloads, set per board: the named board fails in its way, the others
// download as usual; extra requests past the image end or for the same block again, also for
// ever; '#' marks for ever; the line closed after a request; and request lines the host's token
// reader must cope with.
#include <gtest/gtest.h>

#include <functional>

#include "library_line.h"
#include "monitor_words.h"

namespace dl::test {
namespace {

using sim::BoardId;
using Outcome = sim::DownloadRecord::Outcome;

// Both sizes are worked out for the checks below: a sled's 0xD000 bytes from 0x4000 end at
// 0x11000, past 0x10120. M's 0x1000 bytes are four of the library's 0x400-byte blocks, which the
// request counts in the beyond-end test rely on.
std::vector<std::uint8_t> ImageFor(BoardId board) {
  // A sled's image starts at 0x4000 and must reach past its chain at 0x10120.
  return TestImage(sim::ApplicationBase(board), board.letter == 'M' ? 0x1000 : 0xD000);
}

// Connects to `board` and sends its download command, as the host does.
void StartDownload(LibraryLine& line, BoardId board) {
  // The board as the host names it, its letter and number character: M gives "M " and S3 gives
  // "S3". So M's download line becomes "DL M  00010000 " with two spaces.
  const std::string who{board.letter, board.NumberChar()};
  line.Command("CO " + who);
  // Empty lines, as the host sends after a keyword; strict monitors let empty lines pass.
  line.Send("\r\n\r\n");
  // Eight lower-case hex digits, a space and CR LF: the only address form a strict monitor takes.
  line.Send("DL " + who + " " + sim::Hex(sim::ApplicationBase(board), 8, false) + " \r\n");
}

// Compares the inclusive range from the board's base to its last image byte with the image, so the
// whole image must be stored and nothing shorter passes.
void ExpectStored(const sim::LibraryModel& model, BoardId board,
                  const std::vector<std::uint8_t>& image) {
  const std::uint32_t base = sim::ApplicationBase(board);
  EXPECT_EQ(model.Memory(board).Bytes({base, base + static_cast<std::uint32_t>(image.size()) - 1}),
            image);
}

// The parameter switches the library's echo, so each test runs once with echo and once without.
class SimBoardFaults : public ::testing::TestWithParam<bool> {
 protected:
  // Builds the scenario from the settings first and sets echo afterwards, so the parameter always
  // decides echo.
  sim::Scenario With(std::initializer_list<std::string_view> settings) const {
    sim::Scenario scenario = ScenarioWith(settings);
    scenario.echo = GetParam();
    return scenario;
  }
};

// The fault holds in every attempt, not just the first; the other sled's download still completes,
// and all three downloads are recorded.
TEST_P(SimBoardFaults, OneBoardStallsInEveryAttemptTheNextSucceeds) {
  LibraryLine line(With({"fault S1 silent_after 2"}));
  for (int attempt = 0; attempt < 2; ++attempt) {
    StartDownload(line, {'S', 1});
    const ServedDownload stalled = ServeDownload(line, ImageFor({'S', 1}));
    EXPECT_FALSE(stalled.ended);
    EXPECT_EQ(stalled.requests.size(), 2u);
    line.Wait(6000);  // the host's pause before its one restart
  }
  const auto image = ImageFor({'S', 2});
  StartDownload(line, {'S', 2});
  ASSERT_TRUE(ServeDownload(line, image).ended);
  ExpectStored(line.model(), {'S', 2}, image);
  const auto& downloads = line.model().Downloads();
  ASSERT_EQ(downloads.size(), 3u);
  EXPECT_EQ(downloads[0].outcome, Outcome::kSilenced);
  EXPECT_EQ(downloads[1].outcome, Outcome::kSilenced);
  EXPECT_EQ(downloads[2].outcome, Outcome::kComplete);
}

TEST_P(SimBoardFaults, SilenceInTheBoardsFirstDownloadsOnly) {
  // The board's own count: downloads of other boards in between do not use it up.
  LibraryLine line(With({"fault M silent_after 3 1"}));
  const auto sled = ImageFor({'S', 4});
  StartDownload(line, {'S', 4});
  ASSERT_TRUE(ServeDownload(line, sled).ended);
  const auto image = ImageFor({'M', 0});
  StartDownload(line, {'M', 0});
  EXPECT_EQ(ServeDownload(line, image).requests.size(), 3u);
  line.Wait(6000);
  // The restart sends the download command again without a new connect, as the host does after its
  // pause.
  line.Send("DL M  00010000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  ExpectStored(line.model(), {'M', 0}, image);
}

TEST_P(SimBoardFaults, LineClosedOnceTheBoardsNthRequestIsOut) {
  // n = 1 is the earliest hang-up; n = 3 shows the earlier requests are served as usual.
  for (const std::uint32_t n : {1u, 3u}) {
    SCOPED_TRACE(n);
    const std::string fault = "fault S2 hang_up_after " + std::to_string(n);
    LibraryLine line(With({fault}));
    StartDownload(line, {'S', 2});
    const ServedDownload served = ServeDownload(line, ImageFor({'S', 2}));
    EXPECT_EQ(served.requests.size(), n);  // the Nth request still reached the host
    EXPECT_FALSE(served.ended);
    EXPECT_TRUE(line.LineClosed());
    EXPECT_EQ(line.model().Downloads()[0].outcome, Outcome::kHungUp);
    // Nobody is at the other end any more.
    const std::size_t heardCommands = line.model().Commands().size();
    line.Send("CO 0\r\n");
    // Nothing more was heard after the hang-up, so the command count does not change.
    EXPECT_EQ(line.model().Commands().size(), heardCommands);
    EXPECT_NE(line.model().Report().find("library hung-up\n"), std::string::npos);
  }
}

TEST_P(SimBoardFaults, RequestPastTheImageEndIsAnsweredEmptyAndTheBoardGoesOn) {
  // 0xFFFFFC00 is the last 0x400-aligned offset below 2^32; one block from it would end at exactly
  // 0x100000000.
  for (const std::uint32_t offset : {0x01000000u, 0xFFFFFC00u}) {
    SCOPED_TRACE(offset);
    const std::string fault = "fault M beyond_end_at 3 " + std::to_string(offset);
    LibraryLine line(With({fault}));
    const auto image = ImageFor({'M', 0});
    StartDownload(line, {'M', 0});
    const ServedDownload served = ServeDownload(line, image);
    ASSERT_TRUE(served.ended);
    ASSERT_GE(served.answers.size(), 3u);
    EXPECT_EQ(served.answers[2].offset, offset);
    EXPECT_EQ(served.answers[2].count, 0u);
    EXPECT_EQ(served.requests.size(), 10u);  // 4 blocks, bytes and sum, the empty one, the probe
    const sim::DownloadRecord& record = line.model().Downloads()[0];
    // No byte is counted as past the end and no checksum error is counted, so the empty answer was
    // taken as right.
    EXPECT_EQ(record.beyondEndCount, 0u);
    EXPECT_EQ(record.checksumErrors, 0u);
    ExpectStored(line.model(), {'M', 0}, image);
  }
}

TEST_P(SimBoardFaults, SameBlockAskedAgainMustBeAnsweredTheSame) {
  for (const bool honest : {true, false}) {
    SCOPED_TRACE(honest ? "honest host" : "host that sums differently the second time");
    LibraryLine line(With({"fault M repeat_at 3"}));
    const auto image = ImageFor({'M', 0});
    StartDownload(line, {'M', 0});
    HostManners manners;
    int sums = 0;
    // Thanks to the short-circuit, sums is counted only for the dishonest host; its second sum is
    // off by one, so the repeated request gets a different answer than the first time.
    manners.sum = [&](std::uint32_t, std::uint32_t, std::uint32_t sum) {
      return sum + (!honest && ++sums == 2 ? 1 : 0);
    };
    const ServedDownload served = ServeDownload(line, image, manners);
    ASSERT_TRUE(served.ended);
    ASSERT_GE(served.requests.size(), 3u);
    EXPECT_EQ(served.requests[2], served.requests[1]);  // the sum of the first block, again
    const sim::DownloadRecord& record = line.model().Downloads()[0];
    EXPECT_EQ(record.repeats, 1u);
    // Only the dishonest host's second answer differs from its first.
    EXPECT_EQ(record.repeatMismatches, honest ? 0u : 1u);
    ExpectStored(line.model(), {'M', 0}, image);
    EXPECT_NE(line.model().Report().find("board M download-probes repeats 1 repeat-mismatches " +
                                         std::string(honest ? "0" : "1")),
              std::string::npos);
  }
}

TEST_P(SimBoardFaults, ABoardThatRepeatsARequestForEverIsAnsweredEachTime) {
  LibraryLine line(With({"fault M repeat_from 3"}));
  StartDownload(line, {'M', 0});
  HostManners manners;
  // Caps the host's answers, since the board never ends the download by itself.
  manners.answerLimit = 100;
  const ServedDownload served = ServeDownload(line, ImageFor({'M', 0}), manners);
  EXPECT_FALSE(served.ended);
  ASSERT_EQ(served.requests.size(), 100u);
  for (std::size_t i = 2; i < served.requests.size(); ++i)
    EXPECT_EQ(served.requests[i], served.requests[1]) << i;  // the first block's sum, again
  // A command typed at the board ends the download.
  line.Send("CO 0\r\n");
  std::string seen;
  // The typed command breaks the endless repeats, and the board says so before the record counts
  // the download as interrupted.
  EXPECT_TRUE(line.ReadUntil("Download aborted", seen));
  const sim::DownloadRecord& record = line.model().Downloads()[0];
  EXPECT_EQ(record.outcome, Outcome::kInterrupted);
  EXPECT_EQ(record.repeatMismatches, 0u);
  EXPECT_GE(record.repeats, 97u);
}

TEST_P(SimBoardFaults, MarksForEverOnceTheRequestsAreAnsweredInEveryDownload) {
  // After two answered requests the board sends marks and never asks again; markLimit stops the
  // host from taking them for ever.
  LibraryLine line(With({"fault M hashes_from 2"}));
  const auto image = ImageFor({'M', 0});
  HostManners manners;
  manners.markLimit = 200000;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    if (attempt == 0) {
      StartDownload(line, {'M', 0});
    } else {
      // The host starts again: its download command ends the marks.
      line.Send("DL M  " + sim::Hex(sim::ApplicationBase({'M', 0}), 8, false) + " \r\n");
    }
    const auto start = line.Now();
    const ServedDownload served = ServeDownload(line, image, manners);
    EXPECT_FALSE(served.ended);
    EXPECT_EQ(served.answers.size(), 2u);
    EXPECT_EQ(served.marks, 200000u);
    EXPECT_EQ(line.Now(), start) << "the marks come as fast as they are taken";
  }
  const auto& downloads = line.model().Downloads();
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(downloads[0].outcome, Outcome::kInterrupted);
  EXPECT_EQ(downloads[0].requests, 2u);
  // One hit per download: the fault struck in both attempts.
  EXPECT_EQ(line.model().FaultHits({'M', 0}).at("hashes_from"), 2);
}

TEST_P(SimBoardFaults, MarksRightAfterTheDownloadCommand) {
  // Marks from the start: no request comes before them.
  LibraryLine line(With({"fault S2 hashes_from 0", "throttle on"}));
  StartDownload(line, {'S', 2});
  HostManners manners;
  manners.markLimit = 3840;
  const auto start = line.Now();
  const ServedDownload served = ServeDownload(line, ImageFor({'S', 2}), manners);
  EXPECT_TRUE(served.requests.empty());
  EXPECT_EQ(served.marks, 3840u);
  // On a throttled line they keep to its pace: 3840 characters a second.
  EXPECT_GE(line.Now() - start, std::chrono::milliseconds(990));
  EXPECT_LE(line.Now() - start, std::chrono::milliseconds(1010));
}

// Names the instances after the echo setting instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Echo, SimBoardFaults, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Echo" : "NoEcho"; });

// A fault set for one board (or a group) strikes that board; another board downloads as usual.
struct OnlyThatBoard {
  // Names the test instance and is what PrintTo prints.
  const char* name;
  // Scenario lines, each of which must apply without an error.
  std::vector<std::string_view> settings;
  // The board the fault is set for; its download is served on a line of its own.
  BoardId faulty;
  // Checks the faulty board's download and may inspect its line.
  std::function<void(const ServedDownload&, LibraryLine&)> check;
  // Downloaded on a new line with the same scenario; it must end normally with 0x400-byte blocks.
  BoardId healthy;
};

// Lets gtest print a case by its name and not by its fields.
void PrintTo(const OnlyThatBoard& c, std::ostream* out) {
  *out << c.name;
}

class SimOnlyThatBoard : public ::testing::TestWithParam<OnlyThatBoard> {};

TEST_P(SimOnlyThatBoard, FaultStrikesTheNamedBoardOnly) {
  const OnlyThatBoard& c = GetParam();
  sim::Scenario scenario;
  for (const std::string_view setting : c.settings)
    ASSERT_EQ(sim::ApplyScenarioLine(scenario, setting), "") << setting;
  {
    LibraryLine line(scenario);
    StartDownload(line, c.faulty);
    c.check(ServeDownload(line, ImageFor(c.faulty)), line);
  }
  LibraryLine line(scenario);
  const auto image = ImageFor(c.healthy);
  StartDownload(line, c.healthy);
  const ServedDownload served = ServeDownload(line, image);
  ASSERT_TRUE(served.ended);
  EXPECT_EQ(served.answers[0].count, 0x400u);  // the library's block size
  ExpectStored(line.model(), c.healthy, image);
  EXPECT_FALSE(line.LineClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimOnlyThatBoard,
    ::testing::Values(
        OnlyThatBoard{"WrongLetter",
                      {"fault S3 wrong_letter_at 2"},
                      {'S', 3},
                      [](const ServedDownload& served, LibraryLine&) {
                        // The wrong letter comes at the second request, so only the first counts
                        // as a request.
                        EXPECT_TRUE(served.wrongBoard);
                        EXPECT_EQ(served.requests.size(), 1u);
                      },
                      {'S', 4}},
        OnlyThatBoard{"WrongNumberOnAllSleds",
                      {"fault S wrong_number_at 1"},
                      {'S', 5},
                      [](const ServedDownload& served, LibraryLine&) {
                        // With wrong_number_at 1 the very first request carries the wrong number,
                        // so no request is counted; the group setting "S" strikes S5 as it would
                        // any sled.
                        EXPECT_TRUE(served.wrongNumber);
                        EXPECT_TRUE(served.requests.empty());
                      },
                      {'M', 0}},
        OnlyThatBoard{"OwnBlockSize",
                      {"block S2 0x100"},
                      {'S', 2},
                      [](const ServedDownload& served, LibraryLine& line) {
                        ASSERT_TRUE(served.ended);
                        // S2's own block size replaces the library's 0x400, yet the image is still
                        // stored whole.
                        EXPECT_EQ(served.answers[0].count, 0x100u);
                        ExpectStored(line.model(), {'S', 2}, ImageFor({'S', 2}));
                      },
                      {'S', 3}},
        OnlyThatBoard{"OwnSilenceWinsOverTheLibrarys",
                      // The library's silence, overruled for both boards by their own.
                      {"silent_after 1", "fault M silent_after 3", "fault S1 silent_after 1000"},
                      {'M', 0},
                      [](const ServedDownload& served, LibraryLine&) {
                        // M's own silent_after 3 overrules the library's 1, so three requests are
                        // seen; S1's 1000 is more than its image needs, so S1 finishes.
                        EXPECT_FALSE(served.ended);
                        EXPECT_EQ(served.requests.size(), 3u);
                      },
                      {'S', 1}},
        OnlyThatBoard{"HangUp",
                      {"fault P hang_up_after 2"},
                      {'P', 0},
                      [](const ServedDownload& served, LibraryLine& line) {
                        // A hang-up on the picker closes the whole line after its second request.
                        EXPECT_EQ(served.requests.size(), 2u);
                        EXPECT_TRUE(line.LineClosed());
                      },
                      {'M', 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dl::test
