// Whole runs of download against libsim where what a board ends up holding, and what the run says
// of it, must be exactly what was asked: a sled's 0xF5FF stays with that sled, an identity for one
// sled goes to that sled, a personality write is confirmed by reading it back, a board that got
// nothing is never in the summary, a LIF that claims more than it holds is refused, and an unlearn
// the library did not confirm is not called a success.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

// The console and the log file both print this heading before their list of commands, with CR LF
// line ends; Summary() cuts the console here, and the log checks build their expected text from
// it.
const std::string kSummaryHeading =
    "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n";

// ReportLine returns the whole report line that starts with the given prefix; cutting at "
// version" drops the version, so "board S1 application personality 0xf5ff version ..." becomes
// "board S1 application personality 0xf5ff". If " version" is missing, find gives npos and the
// whole line is kept.
std::string Personality(const std::string& report, const std::string& board) {
  const std::string line = ReportLine(report, "board " + board + " application personality ");
  return line.substr(0, line.find(" version"));
}

// When the heading never appears this returns an empty string, so a find or starts_with on the
// summary fails instead of matching text printed earlier in the run.
std::string Summary(const std::string& output) {
  const std::size_t at = output.find(kSummaryHeading);
  return at == std::string::npos ? std::string() : output.substr(at);
}

// Builds the expected line in exactly the trimmed form that Personality() returns, so the two can
// be compared with EXPECT_EQ.
std::string PersonalityLine(const std::string& board, const char* value) {
  return "board " + board + " application personality " + value;
}

// Only /F and /O are passed and no board is named, yet S1 through S6 all get updated below; S1
// starts at 0xf5ff and the others at 0xffff.
TEST(SledF5ff, StaysWithTheSledThatHoldsItInADefaultRun) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  std::vector<std::string> settings{"app S1 5.03.0011 0xf5ff"};
  for (int sled = 2; sled <= 6; ++sled)
    settings.push_back("app S" + std::to_string(sled) + " 5.03.0011 0xffff");
  const LibraryRun run =
      RunAgainstLibsim(dir, settings, {"/Flib.lif", "/O"}, std::chrono::seconds(60));
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  // One 0xF5FF write for S1 and five 0xF0FF writes, one for each of S2..S6, make six personality
  // writes in total: S1 keeps its own value rather than having it replaced.
  EXPECT_EQ(Occurrences(run.download.output, "Updating personality to 0xF5FF\n"), 1u);
  EXPECT_EQ(Occurrences(run.download.output, "Updating personality to 0xF0FF\n"), 5u);
  EXPECT_EQ(Personality(run.report, "S1"), PersonalityLine("S1", "0xf5ff"));
  for (int sled = 2; sled <= 6; ++sled) {
    const std::string board = "S" + std::to_string(sled);
    EXPECT_EQ(Personality(run.report, board), PersonalityLine(board, "0xf0ff"));
    // Each of S2..S6 must also appear in the command summary, so a sled that got the right
    // personality but was reported as failed still fails the test.
    EXPECT_NE(Summary(run.download.output).find("-> Board '" + board + "'\r\n"), std::string::npos);
  }
  ASSERT_TRUE(run.log.has_value());
  // The log holds a " failed." line for each board that failed, so finding no "failed" at all
  // means every sled counted as a success.
  EXPECT_EQ(run.log->find("failed"), std::string::npos) << *run.log;
}

// Only S1 starts at 0xf5ff here. Six identity matches, one for each sled, and no "different
// library" message show that the later sleds were matched against the LIF's identity and not
// against S1's value.
TEST(SledF5ff, DoesNotBecomeTheIdentityTheLaterSledsAreMatchedWith) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {"app S1 5.03.0011 0xf5ff"},
                                          {"/Flib.lif", "/S0", "/O"}, std::chrono::seconds(60));
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  EXPECT_EQ(run.download.output.find("You have a different library"), std::string::npos)
      << run.download.output;
  EXPECT_EQ(Occurrences(run.download.output, "Identity match found.\n"), 6u);
  EXPECT_EQ(Personality(run.report, "S1"), PersonalityLine("S1", "0xf5ff"));
  for (int sled = 2; sled <= 6; ++sled) {
    const std::string board = "S" + std::to_string(sled);
    EXPECT_EQ(Personality(run.report, board), PersonalityLine(board, "0xf0ff"));
    // Checking the full line pins both the 0xf0ff personality and version "5.03.0012", which
    // differs from the 5.03.0011 the sleds started with, so the new image really went in.
    EXPECT_NE(run.report.find("board " + board +
                              " application personality 0xf0ff version "
                              "\"5.03.0012\""),
              std::string::npos);
  }
}

TEST(SledIdentity, GoesToTheSledItNamesOnly) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // /KS30xF0F0 names an identity for S3 alone; S1 is named without one and must end up at the
  // default 0xf0ff, while S2 is not named at all.
  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Flib.lif", "/S1", "/S3", "/KS30xF0F0", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  const std::string s1 = "COMMAND: Application Download[lib.lif] -> Board 'S1'";
  const std::string s3 = "COMMAND: Application Download[lib.lif], Identity[0xf0f0] -> Board 'S3'";
  EXPECT_NE(run.download.output.find(s1 + "\n"), std::string::npos) << run.download.output;
  EXPECT_NE(run.download.output.find(s3 + "\n"), std::string::npos) << run.download.output;
  // The summary must begin with exactly S1 and then S3, in the order they were named, with no
  // other board listed in between.
  EXPECT_TRUE(Summary(run.download.output).starts_with(kSummaryHeading + s1 + "\r\n" + s3 + "\r\n"))
      << run.download.output;
  EXPECT_EQ(Personality(run.report, "S1"), PersonalityLine("S1", "0xf0ff"));
  EXPECT_EQ(Personality(run.report, "S3"), PersonalityLine("S3", "0xf0f0"));
  // S2 was not named, so libsim must report that nothing at all was written to it.
  EXPECT_EQ(ReportLine(run.report, "board S2 written"), "board S2 written none");
}

TEST(PersonalityWrite, ThatDoesNotTakeFailsTheBoardAndTheRun) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The wf_ignored fault makes board M keep 0xFFFF whatever personality is written to it, so only
  // reading the value back can show that the write did not take.
  const LibraryRun run = RunAgainstLibsim(dir, {"fault M wf_ignored always"},
                                          {"/Flib.lif", "/M", "/D", "/KM0xF1F0", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  EXPECT_NE(run.download.output.find("Updating personality to 0xF1F0\n"
                                     "Error: The personality of board M0 did not take: 0xF1F0 was "
                                     "written, 0xFFFF was found.\n"),
            std::string::npos)
      << run.download.output;
  const std::string main = "COMMAND: Application Download[lib.lif], Identity[0xf1f0] -> Board 'M'";
  const std::string display = "COMMAND: Application Download[lib.lif] -> Board 'D'";
  // M is missing from the summary even though its image went in; the summary lists only D and is
  // followed straight away by the Run command line.
  EXPECT_EQ(Summary(run.download.output),
            kSummaryHeading + display + "\r\n\r\nIssuing Run command.\n");
  // The log puts M's " failed." line before the heading and lists only D after it.
  EXPECT_EQ(run.log, main + " failed.\r\n" + kSummaryHeading + "\r\n" + display + "\r\n\r\n");
  EXPECT_EQ(Personality(run.report, "M"), PersonalityLine("M", "0xffff"));
  // libsim counts two ignored writes for M during this run.
  EXPECT_EQ(ReportLine(run.report, "board M faults"), "board M faults wf_ignored=2");
}

TEST(NotInLif, ANamedBoardFailsADefaultOneWasNotNeeded) {
  LibraryLifContents withoutPicker;
  withoutPicker.withPicker = false;
  // The same LIF without a picker image is run twice: once with the picker named (/P) and once
  // with no board named.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "default");
    TempDir dir;
    dir.Write("lib.lif", AsText(LibraryLifBytes(withoutPicker)));
    std::vector<std::string> args{"/Flib.lif", "/O"};
    // Inserting at position 1 gives {"/Flib.lif", "/M", "/P", "/O"}, so both boards are named only
    // in the named case.
    if (named) args.insert(args.begin() + 1, {"/M", "/P"});
    const LibraryRun run = RunAgainstLibsim(dir, {}, args, std::chrono::seconds(60));
    ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
    // A board that was named but has no image in the LIF fails the run with exit code 2. In a
    // default run the picker is just skipped as "not needed" and the run still ends with 0.
    EXPECT_EQ(run.download.exitCode, named ? 2 : 0) << run.download.output;
    EXPECT_NE(run.download.output.find("Skipping board type picker  , not in LIF\n"),
              std::string::npos);
    EXPECT_EQ(Summary(run.download.output).find("Board 'P'"), std::string::npos)
        << run.download.output;
    EXPECT_NE(Summary(run.download.output).find("Board 'M'"), std::string::npos)
        << "the boards the LIF has images for are updated";
    const std::string picker =
        named ? "COMMAND: Application Download[lib.lif] -> Board 'P' failed.\r\n"
              : "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'P' not "
                "needed.  Skipping board.\r\n";
    ASSERT_TRUE(run.log.has_value());
    EXPECT_NE(run.log->find(picker), std::string::npos) << *run.log;
    // In both cases libsim must have received no command at all for P.
    EXPECT_EQ(ReportLine(run.report, "board P commands"), "board P commands none");
  }
}

TEST(UntrustedLif, ADirectoryPastTheEndOrAnEmptyEntryIsRefusedAndTheBoardFails) {
  // The header, one identity entry and its record, while the header counts twelve entries.
  lif::LifDescription shortDirectory;
  shortDirectory.entries.push_back(
      lif::Entry(BOARD_IDENTITY, lif::IdentityRecord(std::vector<std::uint16_t>{0xF1FF, 0xF0FF})));
  shortDirectory.appendEod = false;
  // 12 * 32 makes the header claim twelve 32-byte directory entries, the count the refusal message
  // reports, while the file built here is only 68 bytes long.
  shortDirectory.directoryLength = 12 * 32;
  lif::LifDescription emptyMain = LibraryLif();
  for (lif::EntryDescription& entry : emptyMain.entries) {
    // Only the main entry's data is emptied; the entry itself stays in the directory, so the
    // identity check still passes first, as the expected message shows.
    if (entry.name == lif::Entry(BOARD_MAIN).name) entry.data.clear();
  }
  struct Case {
    lif::LifDescription lif;
    std::string message;
  };
  const Case cases[] = {
      {shortDirectory,
       "Error: The LIF directory reaches past the end of the file: 12 entries at file offset "
       "0x00000020, but the file holds 68 bytes.\n"},
      {emptyMain,
       "Identity match found.\n"
       "Error: The LIF entry (main    ) holds no data; there is nothing to download.\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("lib.lif", AsText(lif::BuildLif(c.lif)));
    const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Flib.lif", "/M", "/O"});
    ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
    EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
    const std::string main = "COMMAND: Application Download[lib.lif] -> Board 'M'";
    // The refusal is followed directly by the heading and an empty summary: no board succeeded,
    // and the Run command is still issued.
    EXPECT_NE(run.download.output.find(c.message + kSummaryHeading + "\r\nIssuing Run command.\n"),
              std::string::npos)
        << run.download.output;
    EXPECT_EQ(run.log, main + " failed.\r\n" + kSummaryHeading + "\r\n\r\n");
    // Both refusals happen before anything is sent, so M receives no command and nothing is
    // written to it.
    EXPECT_EQ(ReportLine(run.report, "board M commands"), "board M commands none");
    EXPECT_EQ(ReportLine(run.report, "board M written"), "board M written none");
  }
}

// The unlearn's 6 s wait has its virtual-time twin in the unit tests of the run; this one is kept
// because only here the wait is a real port's read time-out, and the run after it goes on over a
// line that stayed silent that long.
TEST(Unlearn, NotConfirmedByTheLibraryEndsTheRunWithTwo) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(
      dir, {"serial LS0005000", "prefix 10", "unlearn_reply silent"}, {"/Flib.lif", "/M", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  EXPECT_NE(run.download.output.find("Performing unlearn command.\n"
                                     "Timed out, did not get expected unlearn response.\n"),
            std::string::npos)
      << run.download.output;
  const std::string main = "COMMAND: Application Download[lib.lif] -> Board 'M'";
  // M's download itself succeeded and M is listed in the summary, but the run still ends with 2
  // because the unlearn was not confirmed.
  EXPECT_TRUE(
      run.download.output.ends_with(kSummaryHeading + main + "\r\n\r\nIssuing Run command.\n"))
      << run.download.output;
  // The log opens with the unconfirmed-unlearn line before the heading, instead of a board's "
  // failed." line.
  EXPECT_EQ(run.log, "Unlearn command was not confirmed by the library.\r\n" + kSummaryHeading +
                         "\r\n" + main + "\r\n\r\n");
  // libsim's report must show zero unlearns done, so the run did not claim an unlearn that the
  // library never carried out.
  EXPECT_NE(ReportLine(run.report, "library reboots").find(" unlearns 0"), std::string::npos)
      << run.report;
}

}  // namespace
}  // namespace dl::test
