// Whole runs of download against libsim where the line or a file is not sound: one board fails
// and the run goes on with the next, a memory read goes wrong, an image file is too long, a LIF
// claims more than it holds, a board asks past the image's end, a file name is long. The program
// must keep every board it cannot serve untouched, say why, and end with the exit code that tells
// the truth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// The console and the log file both print this heading before their list of commands; the expected
// texts below are built from it.
const std::string kSummaryHeading =
    "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n";
// The two lines each LIF board's update prints after its COMMAND line, before it talks to the
// board.
const std::string kIdentityMatch =
    "Verifying personality match between LIF and library...\n"
    "Identity match found.\n";

// Requires libsim's report to count zero malformed commands, so each failure comes from the
// injected fault and not from a command libsim counted as malformed.
void ExpectNoMalformedCommands(const LibraryRun& run) {
  EXPECT_NE(run.report.find("library malformed 0\n"), std::string::npos) << run.report;
}

// The console from the application pass's first COMMAND line on, without the block lines.
std::string ConsoleFromCommands(const std::string& output) {
  // If there is no COMMAND line, the output is returned whole, so an equality check against the
  // expected text fails and shows everything. Otherwise WithoutLines drops the "Send " block
  // lines, so the expectation does not depend on the block traffic.
  const std::size_t start = output.find("COMMAND: ");
  return start == std::string::npos ? output : WithoutLines(output.substr(start), "Send ");
}

// Where `part` starts within `whole`, the last time it does.
std::size_t OffsetOf(const std::vector<std::uint8_t>& whole,
                     const std::vector<std::uint8_t>& part) {
  // find_end returns whole.end() when `part` is absent, so the result is then whole.size(). It is
  // used to find the file offset of an entry's data in the built LIF, which the refusal message
  // reports.
  return static_cast<std::size_t>(
      std::find_end(whole.begin(), whole.end(), part.begin(), part.end()) - whole.begin());
}

// Builds the expected refusal line. For example, entry "display ", length 0x400 and offset 0x20
// would give "0x00000020" for the offset. The 256-byte buffer is enough for the names used here.
std::string DataPastTheEnd(const std::string& entry, std::uint32_t length, std::size_t offset,
                           std::size_t fileBytes) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Error: The data of LIF entry (%s) reaches past the end of the file: %u bytes at "
                "file offset 0x%08zx, but the file holds %zu bytes.\n",
                entry.c_str(), length, offset, fileBytes);
  return text;
}

// The COMMAND lines that P and D print in the LIF run, with no identity named for either.
const std::string kPicker = "COMMAND: Application Download[lib.lif] -> Board 'P'";
const std::string kDisplay = "COMMAND: Application Download[lib.lif] -> Board 'D'";

// One case of the parameterised test: `name` becomes the test's name, and `fault` is a single
// libsim setting line aimed at the picker P.
struct FailingBoard {
  const char* name;
  std::string fault;
  std::string console;  // what the picker's update says after its heading, blocks left out
};

// Lets gtest print only the case's name when it reports a parameter, rather than the raw contents
// of the struct.
void PrintTo(const FailingBoard& board, std::ostream* out) {
  *out << board.name;
}

class OneBoardFails : public testing::TestWithParam<FailingBoard> {};

// The picker P fails in the way each case sets up; the display D named after it must still be
// updated and listed, and the run must end with 2.
TEST_P(OneBoardFails, TheNextBoardStillEntersTheSummaryAndTheRunEndsWithTwo) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {GetParam().fault}, {"/Flib.lif", "/P", "/D", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  // The whole console from the first COMMAND line on is compared. D reads 0xF1FF as its
  // personality and keeps it, which is why its image is checked below as written with 0xF1FF.
  EXPECT_EQ(ConsoleFromCommands(run.download.output),
            kPicker + "\n" + kIdentityMatch + "Updating board picker  \n" + GetParam().console +
                kDisplay + "\n" + kIdentityMatch +
                "Updating board display \nReceived specific board ALIVE. \n"
                "Board personality = 0xF1FF\nEnd DL...\nPreserving current personality.\n" +
                kSummaryHeading + kDisplay + "\r\n\r\nIssuing Run command.\n");
  ASSERT_TRUE(run.log.has_value());
  // The log puts P's " failed." line before the heading and lists only D after it.
  EXPECT_EQ(*run.log, kPicker + " failed.\r\n" + kSummaryHeading + "\r\n" + kDisplay + "\r\n\r\n");

  ExpectNoMalformedCommands(run);
  // Nothing at all went into the picker: no image, no personality, no cleared version.
  EXPECT_EQ(run.report.find("board P written 0x"), std::string::npos) << run.report;
  EXPECT_EQ(ReportLine(run.report, "board P commands").find("WF"), std::string::npos) << run.report;
  // D's image must sit at 0x10000 as written with its preserved 0xF1FF personality.
  EXPECT_NE(run.report.find(
                WrittenLines("D", 0x10000, ImageAsWritten(LifImageFor('D'), 0x10000, 0xF1FF))),
            std::string::npos)
      << run.report;
}

// Three ways the picker can fail: it never answers, it names another board, or a read echoes a
// wrong address. Each must leave P untouched.
INSTANTIATE_TEST_SUITE_P(
    Faults, OneBoardFails,
    testing::Values(
        FailingBoard{"Absent", "absent P",
                     "Did not receive specific board ALIVE.\nCannot connect to board P0.\n"},
        FailingBoard{"AskingForAnotherBoard", "fault P wrong_letter_at 2",
                     "Received specific board ALIVE. \nBoard personality = 0xFFFF\n"
                     "Wrong board\n"},
        // The low byte of the personality is the first byte the update reads.
        FailingBoard{"ReadEchoingAnotherAddress", "fault P rb_wrong_echo at 0x101a1",
                     "Received specific board ALIVE. \nWrong address\n"
                     "Error: Could not read the personality of board P0; nothing is written to "
                     "it.\n"}),
    [](const testing::TestParamInfo<FailingBoard>& info) { return std::string(info.param.name); });

// Setup is described below; the checks confirm that the image went in but no personality write
// followed.
TEST(FailedRead, WritesNothingDerivedFromItWhenTheReadOfThePersonalityAddressGoesWrong) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The main board's first ten reads give its personality (eight for the address, two for the
  // value); the 11th is the first byte of the address again, for the write-back after the
  // download: the image is in, but no personality may be written to an address read wrong.
  const LibraryRun run =
      RunAgainstLibsim(dir, {"fault M rb_wrong_echo nth 11"}, {"/Flib.lif", "/M", "/D"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  const std::string main = "COMMAND: Application Download[lib.lif] -> Board 'M'";
  // After the download the program reports that it could not read the personality address, and
  // then goes straight on to D.
  EXPECT_NE(ConsoleFromCommands(run.download.output)
                .find("End DL...\nPreserving current personality.\nWrong address\n"
                      "Error: Could not read where board M0 keeps its personality; the "
                      "personality is not written.\n" +
                      kDisplay + "\n"),
            std::string::npos)
      << run.download.output;
  // The summary lists only D, so M counts as failed even though its image was written.
  EXPECT_NE(run.download.output.find(kSummaryHeading + kDisplay + "\r\n\r\n"), std::string::npos)
      << run.download.output;
  ExpectNoMalformedCommands(run);
  // Exactly one wrong echo was injected, so the 11th read is the only one that went wrong.
  EXPECT_EQ(ReportLine(run.report, "board M faults"), "board M faults rb_wrong_echo=1");
  const std::string commands = ReportLine(run.report, "board M commands");
  // M got one download and some reads, and no WF anywhere in its command line, so no personality
  // was written.
  EXPECT_TRUE(commands.starts_with("board M commands DL=1 RB=")) << commands;
  EXPECT_EQ(commands.find("WF"), std::string::npos) << commands;
}

// One size for the image passed with /S2: 1,500,000 bytes is the largest accepted, so one case
// sits at that limit and the other is one byte longer.
struct OwnImageSize {
  const char* name;
  std::uint32_t bytes;
};

void PrintTo(const OwnImageSize& size, std::ostream* out) {
  *out << size.name;
}

class OwnImageLength : public testing::TestWithParam<OwnImageSize> {};

TEST_P(OwnImageLength, AnImageUpToTheLimitGoesInWholeALongerOneIsRefusedNotCut) {
  TempDir dir;
  // The image is for sled S2; 'S' picks the sled kind, and "6.00.0003" is its version.
  const std::vector<std::uint8_t> image = SizedImage('S', GetParam().bytes, "6.00.0003", 5);
  dir.Write("big.img", AsText(image));
  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/S2big.img", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  const std::string command = "COMMAND: Application Download[big.img] -> Board 'S2'";
  ExpectNoMalformedCommands(run);
  // At or under 1,500,000 bytes the whole image must land at 0x4000 with personality 0xF0FF, and
  // the run ends with 0.
  if (GetParam().bytes <= 1500000) {
    EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
    EXPECT_NE(run.report.find(WrittenLines("S2", 0x4000, ImageAsWritten(image, 0x4000, 0xF0FF))),
              std::string::npos)
        << run.report;
    return;
  }
  // Refused before the port is opened: the library never hears of the run.
  EXPECT_EQ(run.download.exitCode, 1) << run.download.output;
  EXPECT_TRUE(run.download.output.ends_with(
      "Error: The image file is longer than 1500000 bytes; it is not downloaded.\n"
      "Error: The image file (big.img) cannot be used; nothing was started.\n"))
      << run.download.output;
  // No library info request, an empty log, and no command for the library or for S2 together show
  // that nothing reached libsim.
  EXPECT_EQ(run.download.output.find("Attempting to get Library's Info..."), std::string::npos);
  EXPECT_EQ(run.log, "");
  EXPECT_EQ(ReportLine(run.report, "library commands"), "library commands none");
  EXPECT_EQ(ReportLine(run.report, "board S2 commands"), "board S2 commands none");
  EXPECT_EQ(ReportLine(run.report, "board S2 written"), "board S2 written none");
}

INSTANTIATE_TEST_SUITE_P(Sizes, OwnImageLength,
                         testing::Values(OwnImageSize{"AtTheLimit", 1500000},
                                         OwnImageSize{"OneByteLonger", 1500001}),
                         [](const testing::TestParamInfo<OwnImageSize>& info) {
                           return std::string(info.param.name);
                         });

TEST(LifPastWhatWasRead, AnEntryBeyondTheFirst1500000BytesIsRefusedWhileOneWithinGoesIn) {
  TempDir dir;
  // The identity record first, then the main board's image, a filler of 1,500,000 bytes and the
  // display's image: the file is longer than a LIF is read, and the display's image lies past it.
  lif::LifDescription lif = LibraryLif();
  // Keeps only the identity, main and display entries, in that order, taken from the usual library
  // LIF.
  std::vector<lif::EntryDescription> entries;
  for (BoardTypeId kind : {BOARD_IDENTITY, BOARD_MAIN, BOARD_DISPLAY}) {
    for (const lif::EntryDescription& entry : lif.entries) {
      if (lif::Entry(kind).name == entry.name) entries.push_back(entry);
    }
  }
  // Each of the three kinds must be found exactly once, or the layout described above would not
  // hold.
  ASSERT_EQ(entries.size(), 3u);
  lif::EntryDescription filler;
  filler.name = "filler";
  filler.data.assign(1500000, 0x5A);
  // Inserting at index 2 places the filler between main and display, which pushes the display's
  // data past the first 1,500,000 bytes of the file.
  entries.insert(entries.begin() + 2, filler);
  lif.entries = entries;
  const std::vector<std::uint8_t> bytes = lif::BuildLif(lif);
  dir.Write("lib.lif", AsText(bytes));

  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Flib.lif", "/M", "/D", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  const std::string main = "COMMAND: Application Download[lib.lif] -> Board 'M'";
  const std::vector<std::uint8_t> display = LifImageFor('D');
  // The refusal gives 1,500,000 as the file's size, which is how much of the LIF was read, not the
  // real length of the file on disk. The display fails after its identity match, and the summary
  // lists only M.
  EXPECT_NE(run.download.output.find(kDisplay + "\n" + kIdentityMatch +
                                     DataPastTheEnd("display ",
                                                    static_cast<std::uint32_t>(display.size()),
                                                    OffsetOf(bytes, display), 1500000) +
                                     kSummaryHeading + main + "\r\n\r\n"),
            std::string::npos)
      << run.download.output;
  EXPECT_EQ(run.log, kDisplay + " failed.\r\n" + kSummaryHeading + "\r\n" + main + "\r\n\r\n");
  ExpectNoMalformedCommands(run);
  // M's data lies within what was read, so it still goes in whole at 0x10000 with personality
  // 0xFFFF.
  EXPECT_NE(run.report.find(
                WrittenLines("M", 0x10000, ImageAsWritten(LifImageFor('M'), 0x10000, 0xFFFF))),
            std::string::npos)
      << run.report;
  EXPECT_EQ(ReportLine(run.report, "board D written"), "board D written none");
}

TEST(LifPastWhatWasRead, AnEntryOrIdentityRecordReachingPastTheFileEndIsRefusedUnsent) {
  struct Case {
    BoardTypeId kind;
    std::string before;  // what the pass says before it refuses
  };
  // Main is refused after its identity match; the identity record is refused before anything is
  // printed, so its `before` text is empty.
  for (const Case& refused : {Case{BOARD_MAIN, kIdentityMatch}, Case{BOARD_IDENTITY, ""}}) {
    const lif::EntryDescription stored = lif::Entry(refused.kind);
    SCOPED_TRACE(stored.name);
    TempDir dir;
    lif::LifDescription lif = LibraryLif();
    std::vector<std::uint8_t> data;
    for (lif::EntryDescription& entry : lif.entries) {
      if (entry.name != stored.name) continue;
      // Only the declared length is raised to 0x100000; the data stays as it was, so the entry
      // claims far more than the file holds.
      entry.length = 0x100000;
      data = entry.data;
    }
    // Guards that an entry with this name was found; without it, OffsetOf would search for an
    // empty range.
    ASSERT_FALSE(data.empty());
    const std::vector<std::uint8_t> bytes = lif::BuildLif(lif);
    dir.Write("lib.lif", AsText(bytes));

    const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Flib.lif", "/M"});
    ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
    EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
    const std::string main = "COMMAND: Application Download[lib.lif] -> Board 'M'";
    // The console is exactly the COMMAND line, whatever came before the refusal, the refusal
    // itself, the heading and an empty summary; the Run command is still issued even though no /O
    // was passed.
    EXPECT_EQ(ConsoleFromCommands(run.download.output),
              main + "\n" + refused.before +
                  DataPastTheEnd(stored.name, 0x100000, OffsetOf(bytes, data), bytes.size()) +
                  kSummaryHeading + "\r\nIssuing Run command.\n");
    ExpectNoMalformedCommands(run);
    // The refusal comes before any traffic with M, so libsim records no command and nothing
    // written.
    EXPECT_EQ(ReportLine(run.report, "board M commands"), "board M commands none");
    EXPECT_EQ(ReportLine(run.report, "board M written"), "board M written none");
  }
}

TEST(BeyondTheImage, ARequestPastTheEndIsAnsweredWithACountOfZeroAndTheDownloadGoesOn) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {"fault M beyond_end_at 3"}, {"/Flib.lif", "/M"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  // The third request (after the first block's bytes and checksum) asks at 0x1000000.
  const std::vector<std::string> sent = LinesStartingWith(run.download.output, "Send ");
  // Four sent lines are needed so that sent[0] through sent[3] can be indexed.
  ASSERT_GE(sent.size(), 4u) << run.download.output;
  // The first block covers 0x400 bytes from offset 0, and its checksum line comes second.
  EXPECT_TRUE(sent[1].starts_with("Send Checksum 00000000 00000400 ")) << sent[1];
  // The request past the end is answered with address 0x01000000 and a count of zero, and the next
  // request goes back to 0x400 where the image continues.
  EXPECT_EQ(sent[2], "Send Bytes 01000000 00000000...");
  EXPECT_TRUE(sent[3].starts_with("Send Bytes 00000400 ")) << sent[3];
  ExpectNoMalformedCommands(run);
  // libsim logs the out-of-range request with a count of 0x00000000 and saw no repeated requests.
  EXPECT_EQ(ReportLine(run.report, "board M download-probes"),
            "board M download-probes repeats 0 repeat-mismatches 0 beyond-end-count 0x00000000");
  // The whole main image must still be in place at 0x10000 despite the request past its end.
  EXPECT_NE(run.report.find(
                WrittenLines("M", 0x10000, ImageAsWritten(LifImageFor('M'), 0x10000, 0xFFFF))),
            std::string::npos)
      << run.report;
}

TEST(LongFileNames, TheCommandLinesTheSummaryAndTheLogHoldTheWholeNames) {
  TempDir dir;
  // Two 100-character folder names make every path here longer than 200 characters before the file
  // name is even added.
  const std::string folder = std::string(100, 'a') + "/" + std::string(100, 'b');
  std::filesystem::create_directories(dir / folder);
  dir.Write(folder + "/lib.lif", AsText(LibraryLifBytes()));
  dir.Write(folder + "/sled.img", AsText(ApplicationImage('S', "6.00.0005", 0xFFFF, 6)));
  const LibraryRun run = RunAgainstLibsim(
      dir, {"absent S2"}, {"/F" + folder + "/lib.lif", "/M", "/S2" + folder + "/sled.img", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  const std::string main = "COMMAND: Application Download[" + folder + "/lib.lif] -> Board 'M'";
  const std::string sled = "COMMAND: Application Download[" + folder + "/sled.img] -> Board 'S2'";
  EXPECT_NE(run.download.output.find(main + "\n" + kIdentityMatch), std::string::npos)
      << run.download.output;
  // The sled's command line is printed in full before libsim finds the board absent.
  EXPECT_NE(run.download.output.find(sled + "\nUpdating board drivsled\n"), std::string::npos)
      << run.download.output;
  EXPECT_TRUE(
      run.download.output.ends_with(kSummaryHeading + main + "\r\n\r\nIssuing Run command.\n"))
      << run.download.output;
  // The log carries the full sled path in its " failed." line and the full LIF path in the
  // summary.
  EXPECT_EQ(run.log, sled + " failed.\r\n" + kSummaryHeading + "\r\n" + main + "\r\n\r\n");
  ExpectNoMalformedCommands(run);
}

}  // namespace
}  // namespace dl::test
