// Whole runs of the built download program against the built simulated library on a
// pseudo-terminal: what the console and the log file say, the exit code, and what the boards hold
// afterwards by libsim's report. Each run ends within seconds: the faults chosen here make the
// program decide at once instead of waiting for a silent line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// The console lines every run shows from the library contact through the main board's connect,
// ending at its ALIVE. The reboot run below spells these lines out itself, because its main board
// stays silent at that point.
const std::string kContact =
    "Attempting to get Library's Info...\n"
    "Received Library Serial Number=LS0012345\n"
    "Attempting to communicate with library...\n"
    "Disconnecting from Main ...\n"
    "Connecting to Main ...\n"
    "Received specific board ALIVE. \n";
// The display board's connect, for the library's identity.
const std::string kIdentityRead = "Received specific board ALIVE. \n";
// The leading newline separates the heading from the display board's ALIVE line just before it.
const std::string kApplicationHeading =
    "\nPerforming Application Code Downloads\n"
    "-------------------------------------\n";
// Unlike the rest of the console, the summary uses \r\n line ends, and the log carries it in the
// same form, so this one constant serves both the console and the log expectations.
const std::string kSummaryHeading =
    "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n";
// This is the console's last line when a run ends with the run command. The /A run checks that it
// is absent.
const std::string kRunCommand = "Issuing Run command.\n";
// Only the reboot run expects this pair, right after its command line. The other runs here go from
// the command line straight to updating the board.
const std::string kIdentityMatch =
    "Verifying personality match between LIF and library...\n"
    "Identity match found.\n";

// Every run must have sent each command in its exact form.
void ExpectNoMalformedCommands(const LibraryRun& run) {
  // libsim counts each command it received in a form other than the exact one, and a single
  // malformed command changes this line.
  EXPECT_NE(run.report.find("library malformed 0\n"), std::string::npos) << run.report;
}

// The console from the library contact on, without the block lines of the downloads.
std::string ConsoleFromContact(const std::string& output) {
  // If the contact line never appears, the whole output comes back, so a failed comparison shows
  // everything. Otherwise the "Send " block lines are dropped, because their number depends on
  // each image's size.
  const std::size_t start = output.find("Attempting to get Library's Info...");
  return start == std::string::npos ? output : WithoutLines(output.substr(start), "Send ");
}

// Empty contents give the library file that LibraryLifBytes builds by default; the K1000 test
// overrides only the library name.
void WriteLif(const TempDir& dir, const std::string& name,
              const LibraryLifContents& contents = {}) {
  dir.Write(name, AsText(LibraryLifBytes(contents)));
}

// What the console shows for one board whose image goes in after the verification.
std::string VerifiedDownload(const std::string& command, const std::string& name,
                             const std::string& before, const std::string& after) {
  // `before` and `after` are upper-case hex as the console prints them, e.g. "1234" and "FFFF" for
  // the picker. `name` is padded to eight characters, as in "display " and "drivsled".
  return command + "\nUpdating board " + name + "\nReceived specific board ALIVE. \n" +
         "Board personality = 0x" + before + "\nVerifying download required...  required!\n" +
         "End DL...\nUpdating personality to 0x" + after + "\n";
}

TEST(DefaultRun, UpdatesEveryBoardNotCurrentWithTheDefaultIdentitiesAndLogsTheSkippedOne) {
  TempDir dir;
  WriteLif(dir, "lib.lif");
  // M already holds 5.03.0012, so it is skipped. P starts with 0x1234, and S4 starts with 0xffff
  // instead of the sleds' 0xF0FF. Every other board keeps libsim's defaults.
  const LibraryRun run = RunAgainstLibsim(
      dir, {"app M 5.03.0012", "app P 5.02.0007 0x1234", "app S4 5.02.0001 0xffff"},
      {"/C1", "/Flib.lif", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;

  // Main, display and picker commands name an Identity, but the sled commands built below carry
  // none.
  const std::string main = "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'M'";
  const std::string display =
      "COMMAND: Application Download[lib.lif], Identity[0xf1ff] -> Board 'D'";
  const std::string picker =
      "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'P'";
  std::string console = kContact + kIdentityRead + kApplicationHeading + main +
                        "\nUpdating board main    \nReceived specific board ALIVE. \n"
                        "Board personality = 0xFFFF\n"
                        "Verifying download required...  not required; skipping.\n" +
                        VerifiedDownload(display, "display ", "F1FF", "F1FF") +
                        VerifiedDownload(picker, "picker  ", "1234", "FFFF");
  // Main is left out of the summary because it was skipped; it appears only in the log, as not
  // needed.
  std::string summary = display + "\r\n" + picker + "\r\n";
  for (int sled = 1; sled <= 6; ++sled) {
    const std::string command =
        "COMMAND: Application Download[lib.lif] -> Board 'S" + std::to_string(sled) + "'";
    // S4 reports FFFF before its download because the setup gave it 0xffff. The other sleds
    // already hold F0FF, and every sled ends at F0FF.
    console += VerifiedDownload(command, "drivsled", sled == 4 ? "FFFF" : "F0FF", "F0FF");
    summary += command + "\r\n";
  }
  console += kSummaryHeading + summary + "\r\n" + kRunCommand;
  EXPECT_EQ(ConsoleFromContact(run.download.output), console);

  ASSERT_TRUE(run.log.has_value());
  // The log holds the skip line for main first, then the same summary the console shows.
  EXPECT_EQ(*run.log, main + " not needed.  Skipping board.\r\n" + kSummaryHeading + "\r\n" +
                          summary + "\r\n");

  ExpectNoMalformedCommands(run);
  EXPECT_NE(run.report.find("library commands CO=22 RU=1 SS=1 VER=1\n"), std::string::npos)
      << run.report;
  // Requiring the boot line right after the application line pins main's version to exactly
  // "5.03.0012", with nothing after the closing quote.
  EXPECT_NE(run.report.find("board M application personality 0xffff version \"5.03.0012\"\n"
                            "board M boot personality"),
            std::string::npos)
      << run.report;
  // The skipped main board received no writes at all.
  EXPECT_NE(run.report.find("board M written none\n"), std::string::npos);
  struct Expected {
    std::string board;
    char letter;
    std::uint16_t personality;
  };
  // These are the personalities each board must hold afterwards, matching the "Updating
  // personality to" lines expected on the console.
  std::vector<Expected> boards{{"D", 'D', 0xF1FF}, {"P", 'P', 0xFFFF}};
  for (int sled = 1; sled <= 6; ++sled)
    boards.push_back({"S" + std::to_string(sled), 'S', 0xF0FF});
  for (const Expected& board : boards) {
    char personality[8];
    // The report prints hex in lower case, whereas the console prints the same values in upper
    // case.
    std::snprintf(personality, sizeof personality, "%04x", board.personality);
    EXPECT_NE(run.report.find("board " + board.board + " application personality 0x" + personality +
                              " version \"5.03.0012\"\n"),
              std::string::npos)
        << board.board << "\n"
        << run.report;
    // Display images load at 0x10000 and picker and sled images at 0x4000. SizedImage follows the
    // same split, adding M to the 0x10000 group.
    const std::uint32_t load = board.letter == 'D' ? 0x10000 : 0x4000;
    // The expected memory is the library file's image with the personality bytes replaced, high
    // byte first: 0xF1FF puts 0xF1 then 0xFF at the personality's offset.
    const std::vector<std::uint8_t> memory =
        ImageAsWritten(LifImageFor(board.letter), load, board.personality);
    EXPECT_NE(run.report.find(WrittenLines(board.board, load, memory)), std::string::npos)
        << board.board << "\n"
        << run.report;
  }
}

TEST(OwnImage, GoesToItsLoadAddressOfTheSledAndTheSledKeepsItsPersonality) {
  TempDir dir;
  const std::vector<std::uint8_t> image = ApplicationImage('S', "6.01.0002", 0xFFFF, 9);
  dir.Write("sled.img", AsText(image));
  const LibraryRun run = RunAgainstLibsim(dir, {"app S2 5.02.0001 0xf0ff"}, {"/S2sled.img"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  const std::string command = "COMMAND: Application Download[sled.img] -> Board 'S2'";
  // An own image file has no "Verifying download required" step. With no /K the board's
  // personality is kept, so the console says "Preserving current personality."
  EXPECT_EQ(ConsoleFromContact(run.download.output),
            kContact + kIdentityRead + kApplicationHeading + command +
                "\nUpdating board drivsled\nReceived specific board ALIVE. \n"
                "Board personality = 0xF0FF\nEnd DL...\nPreserving current personality.\n" +
                kSummaryHeading + command + "\r\n\r\n" + kRunCommand);
  // This run passes no /O, and no log is expected from it.
  EXPECT_FALSE(run.log.has_value());

  ExpectNoMalformedCommands(run);
  EXPECT_NE(run.report.find("board S2 application personality 0xf0ff version \"6.01.0002\"\n"),
            std::string::npos)
      << run.report;
  // The image's own 0xFFFF is overwritten in memory by the sled's kept 0xF0FF.
  EXPECT_NE(run.report.find(WrittenLines("S2", 0x4000, ImageAsWritten(image, 0x4000, 0xF0FF))),
            std::string::npos)
      << run.report;
  // Only S2 was named, so every other board must show no writes.
  for (const char* other : {"M", "D", "P", "S1", "S3", "S4", "S5", "S6"})
    EXPECT_EQ(ReportLine(run.report, std::string("board ") + other + " written"),
              std::string("board ") + other + " written none");
}

TEST(IdentityRequest, WritesTheNewPersonalityWithTheDownloadAndNamesItInTheCommand) {
  TempDir dir;
  WriteLif(dir, "lib.lif");
  const LibraryRun run =
      RunAgainstLibsim(dir, {"app M 5.02.0001 0xffff"}, {"/Flib.lif", "/M", "/KM0xF1F0", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  const std::string command =
      "COMMAND: Application Download[lib.lif], Identity[0xf1f0] -> Board 'M'";
  EXPECT_EQ(ConsoleFromContact(run.download.output),
            kContact + kIdentityRead + kApplicationHeading + command +
                "\nUpdating board main    \nReceived specific board ALIVE. \n"
                "Board personality = 0xFFFF\nEnd DL...\nUpdating personality to 0xF1F0\n" +
                kSummaryHeading + command + "\r\n\r\n" + kRunCommand);
  ASSERT_TRUE(run.log.has_value());
  // With no skip or failure, the log holds only the summary.
  EXPECT_EQ(*run.log, kSummaryHeading + "\r\n" + command + "\r\n\r\n");

  ExpectNoMalformedCommands(run);
  EXPECT_NE(run.report.find("board M application personality 0xf1f0 version \"5.03.0012\"\n"),
            std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find(
                WrittenLines("M", 0x10000, ImageAsWritten(LifImageFor('M'), 0x10000, 0xF1F0))),
            std::string::npos)
      << run.report;
}

TEST(BlockSizeOverride, AnswersEveryRequestWithBlocksOfItsSizeWhateverTheBoardAsks) {
  TempDir dir;
  // Not a whole number of blocks: the last one is cut at the image's end.
  const std::vector<std::uint8_t> image = SizedImage('S', 0xC2A7, "6.00.0001", 3);
  dir.Write("sled.img", AsText(image));
  // libsim's S1 asks for 0x800-byte blocks, but /G 512 makes the program answer every request with
  // 512 bytes.
  const LibraryRun run = RunAgainstLibsim(dir, {"block S1 0x800"}, {"/S1sled.img", "/G", "512"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;

  std::string expected;
  // The last pass has offset 0xC200 and count min(0x200, 49831 - 49664), which is 0xA7.
  for (std::uint32_t offset = 0; offset < image.size(); offset += 0x200) {
    const std::uint32_t count = std::min<std::uint32_t>(0x200, image.size() - offset);
    char lines[128];
    std::snprintf(lines, sizeof lines,
                  "Send Bytes %08x %08x... sent.\nSend Checksum %08x %08x %08x\n", offset, count,
                  offset, count, SumOf(image, offset, count));
    expected += lines;
  }
  // The board asks until a block comes back empty.
  expected += "Send Bytes 0000c2a7 00000000...\n";
  std::string sent;
  for (const std::string& line : LinesStartingWith(run.download.output, "Send "))
    sent += line + "\n";
  EXPECT_EQ(sent, expected);

  ExpectNoMalformedCommands(run);
  // S1 keeps its existing 0xF0FF, which replaces the image's own personality in memory.
  EXPECT_NE(run.report.find(WrittenLines("S1", 0x4000, ImageAsWritten(image, 0x4000, 0xF0FF))),
            std::string::npos)
      << run.report;
  EXPECT_NE(run.report.find("board S1 download DL at 0x00004000 bytes 49831 blocks 98 "),
            std::string::npos)
      << run.report;
}

TEST(NoRunCommand, SendsSsZeroButNeitherTheRunCommandNorItsLine) {
  TempDir dir;
  WriteLif(dir, "lib.lif");
  // /A leaves out the run command, so the output ends with the summary's blank line.
  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Flib.lif", "/M", "/A"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  const std::string command = "COMMAND: Application Download[lib.lif] -> Board 'M'";
  EXPECT_TRUE(run.download.output.ends_with(kSummaryHeading + command + "\r\n\r\n"))
      << run.download.output;
  EXPECT_EQ(run.download.output.find(kRunCommand), std::string::npos);
  ExpectNoMalformedCommands(run);
  // SS is still sent once, but no RU appears among the library commands.
  EXPECT_EQ(ReportLine(run.report, "library commands"), "library commands CO=6 SS=1 VER=1");
}

TEST(WrongLibrary, EndsWithOneBeforeAnyDownloadWhenTheDisplayReportsAnotherIdentity) {
  TempDir dir;
  WriteLif(dir, "lib.lif");
  // Display reports 0xf0ff, while the default library file expects 0xf1ff for the display, as in
  // the first run. This mismatch stops the run before any download starts.
  const LibraryRun run = RunAgainstLibsim(dir, {"app D 5.03.0012 0xf0ff"}, {"/Flib.lif", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 1) << run.download.output;
  EXPECT_EQ(ConsoleFromContact(run.download.output),
            kContact + kIdentityRead +
                "Error: This download utility is for a OMT 4712 LUN-1 library.  You have a "
                "different library.\n");
  // With /O the log file exists, but it is empty because nothing was attempted.
  EXPECT_EQ(run.log, std::optional<std::string>(""));
  ExpectNoMalformedCommands(run);
  EXPECT_EQ(ReportLine(run.report, "library commands"), "library commands CO=4 VER=1");
  // Neither a download nor a personality write reached any board.
  EXPECT_EQ(run.report.find("DL="), std::string::npos) << run.report;
  EXPECT_EQ(run.report.find("WF="), std::string::npos) << run.report;
  for (const char* board : {"M", "D", "P", "S1", "S2", "S3", "S4", "S5", "S6"})
    EXPECT_EQ(ReportLine(run.report, std::string("board ") + board + " written"),
              std::string("board ") + board + " written none");
}

TEST(WrongLifKind, RefusesEveryRequestOfAK1000LifWithoutTouchingABoardAndEndsWithTwo) {
  TempDir dir;
  LibraryLifContents contents;
  // Only the header's library name differs from the default file. Each request then fails with
  // "Unknown libtype", while the run still sends SS and the run command and exits with 2.
  contents.libraryName = "K1000";
  WriteLif(dir, "k1000.lif", contents);
  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Fk1000.lif", "/M", "/S3", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  const std::string main = "COMMAND: Application Download[k1000.lif] -> Board 'M'";
  const std::string sled = "COMMAND: Application Download[k1000.lif] -> Board 'S3'";
  EXPECT_EQ(ConsoleFromContact(run.download.output),
            kContact + kIdentityRead + kApplicationHeading + main + "\nUnknown libtype\n" + sled +
                "\nUnknown libtype\n" + kSummaryHeading + "\r\n" + kRunCommand);
  ASSERT_TRUE(run.log.has_value());
  // Each refused request is logged as failed, in the order the requests were given.
  EXPECT_EQ(*run.log, main + " failed.\r\n" + sled + " failed.\r\n" + kSummaryHeading + "\r\n\r\n");
  ExpectNoMalformedCommands(run);
  EXPECT_EQ(ReportLine(run.report, "library commands"), "library commands CO=4 RU=1 SS=1 VER=1");
  // The named boards received no command of any kind, not even a connect of their own.
  for (const char* board : {"M", "S3"}) {
    EXPECT_EQ(ReportLine(run.report, std::string("board ") + board + " commands"),
              std::string("board ") + board + " commands none");
    EXPECT_EQ(ReportLine(run.report, std::string("board ") + board + " written"),
              std::string("board ") + board + " written none");
  }
}

// The reboot path runs in virtual time in the unit tests of the run; this one is kept because
// only here the 8 s connect limit is a real port's read time-out and the library that comes back
// is another process, answering on the line as the driver left it.
TEST(Reboot, AttachesThroughTheRebootWhenTheMainBoardIgnoresItsConnectAndCompletesTheRun) {
  TempDir dir;
  WriteLif(dir, "lib.lif");
  // The main board stays silent to its connect: the attach gives up on it after its 8 s limit.
  const LibraryRun run = RunAgainstLibsim(dir, {"main_no_connect until_reboot", "reboot_ms 300"},
                                          {"/Flib.lif", "/M"}, 40s);
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  const std::string command = "COMMAND: Application Download[lib.lif] -> Board 'M'";
  // The main board's missing ALIVE rules out kContact, so the lines up to the library's ALIVE
  // string are written out here.
  EXPECT_EQ(ConsoleFromContact(run.download.output),
            "Attempting to get Library's Info...\n"
            "Received Library Serial Number=LS0012345\n"
            "Attempting to communicate with library...\n"
            "Disconnecting from Main ...\n"
            "Connecting to Main ...\n"
            "Did not receive specific board ALIVE.\n"
            "Sending reboot cmd...\n"
            "Waiting for ALIVE message...\n"
            "If processing does not continue after 20 seconds, cycle power on the library.\n"
            "Command will timeout if it does not connect to library.\n"
            "Received the library ALIVE string.\n" +
                kIdentityRead + kApplicationHeading + command + "\n" + kIdentityMatch +
                "Updating board main    \nReceived specific board ALIVE. \n"
                "Board personality = 0xFFFF\nEnd DL...\nPreserving current personality.\n" +
                kSummaryHeading + command + "\r\n\r\n" + kRunCommand);
  ExpectNoMalformedCommands(run);
  // Exactly one reboot happened, and libsim counted no unlearns.
  EXPECT_EQ(ReportLine(run.report, "library reboots"), "library reboots 1 unlearns 0");
  // Compared with the /M run in NoRunCommand, the only additions are REBOOT=1 and RU=1, because
  // this run does not pass /A.
  EXPECT_EQ(ReportLine(run.report, "library commands"),
            "library commands CO=6 REBOOT=1 RU=1 SS=1 VER=1");
  EXPECT_NE(run.report.find(
                WrittenLines("M", 0x10000, ImageAsWritten(LifImageFor('M'), 0x10000, 0xFFFF))),
            std::string::npos)
      << run.report;
}

}  // namespace
}  // namespace dl::test
