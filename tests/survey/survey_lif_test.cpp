// A survey with a LIF file: whether the LIF fits the library, and for each board what a download
// of it would do, decided by the download's own checks and comparison.
#include <gtest/gtest.h>

#include "support/occurrences.h"
#include "survey_harness.h"

namespace dl::test {
namespace {

using nlohmann::json;

// Returns the "lif" verdict object from one board's entry in the survey document.
json Verdict(const json& document, const std::string& board) {
  return BoardEntry(document, board)["lif"];
}

// "1,048,576", as the table writes a count of bytes.
std::string Grouped(std::size_t value) {
  // Commas are inserted from the right, every three digits. For 1048576 (seven digits), the first
  // insert goes at position 4, giving "1048,576", and the next at 1, giving "1,048,576". Values of
  // three digits or fewer stay unchanged.
  std::string digits = std::to_string(value);
  for (std::size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return digits;
}

// The LIF here has no picker image, so P is "not-in-lif". M, S2 and S3 already run the LIF's
// 5.03.0012 and are current, S3 despite the extra value in its setting. D, S1 and S4 keep their
// default revision and get "update". The absent S5 gives "absent", and S6's failing reads give
// "unknown" along with exit code 2.
TEST(SurveyWithLif, SaysForEveryBoardWhetherItIsCurrentToUpdateOrNotInTheLif) {
  SurveyRun run;
  LibraryLifContents contents;
  contents.withPicker = false;
  run.fake.files.files["lib.lif"] = LibraryLifBytes(contents);
  run.Set("app M 5.03.0012");
  run.Set("app S2 5.03.0012");
  run.Set("app S3 5.03.0012 0xf5ff");
  run.Set("absent S5");
  run.Set("fault S6 rb_wrong_echo always");
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  EXPECT_EQ(result.exitCode, 2) << "S6 could not be read";
  EXPECT_EQ(result.document["lif"]["fits"], true);
  EXPECT_EQ(result.document["lif"]["problem"], nullptr);
  EXPECT_EQ(result.document["lif"]["refusedWhenNamed"], nullptr);

  const json current{{"revision", "5.03.0012"},
                     {"verdict", "current"},
                     {"reason", nullptr},
                     {"refusedWhenNamed", nullptr}};
  json update = current;
  update["verdict"] = "update";
  EXPECT_EQ(Verdict(result.document, "M"), current);
  EXPECT_EQ(Verdict(result.document, "S2"), current);
  EXPECT_EQ(Verdict(result.document, "S3"), current);
  for (const std::string board : {"D", "S1", "S4"})
    EXPECT_EQ(Verdict(result.document, board), update) << board;
  EXPECT_EQ(Verdict(result.document, "P"), json({{"revision", nullptr},
                                                 {"verdict", "not-in-lif"},
                                                 {"reason", nullptr},
                                                 {"refusedWhenNamed", nullptr}}));
  EXPECT_EQ(Verdict(result.document, "S5")["verdict"], "absent");
  EXPECT_EQ(Verdict(result.document, "S6")["verdict"], "unknown");
  run.ExpectLibraryUnchanged();

  // The same scenario in table form: each row puts the LIF's revision and the download's verdict
  // next to the values read from the board.
  const SurveyResult table = run.Run({"--lif", "lib.lif"});
  EXPECT_NE(table.output.find("  LIF                 lib.lif fits this library\n"),
            std::string::npos)
      << table.output;
  EXPECT_NE(table.output.find("Appl. pers.  LIF rev.   Download\n"
                              "M      main      yes      1.00.0003  5.03.0012   0xFFFF      "
                              "0xFFFF       5.03.0012  current\n"
                              "D      display   yes      1.00.0003  5.03.0011   0xFFFF      "
                              "0xF1FF       5.03.0012  update\n"
                              "P      picker    yes      1.00.0003  5.03.0011   0xFFFF      "
                              "0xFFFF       -          not in LIF\n"),
            std::string::npos)
      << table.output;
  // An absent board still shows the LIF's revision for it, while its read columns hold dashes.
  EXPECT_NE(table.output.find("S5     drivsled  no       -          -           -           -    "
                              "        5.03.0012  absent\n"),
            std::string::npos)
      << table.output;
}

// What libinfo says must be what download does: the boards it calls current are the ones a
// download of the same LIF skips, and the ones it would update are the ones it downloads.
TEST(SurveyWithLif, AgreesWithWhatTheDownloadsVerificationDoes) {
  // D and S4 match the LIF's revision exactly. S1's shortened revision does not match, so S1 joins
  // the boards a download would write.
  SurveyRun run;
  run.Set("app D 5.03.0012");
  run.Set("app S4 5.03.0012");
  run.Set("app S1 5.03.001");
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  ASSERT_EQ(result.exitCode, 0);
  for (const std::string board : {"D", "S4"})
    EXPECT_EQ(Verdict(result.document, board)["verdict"], "current") << board;
  // S1's "5.03.001" is a beginning of the revision, not the revision.
  for (const std::string board : {"M", "P", "S1", "S2", "S3", "S5", "S6"})
    EXPECT_EQ(Verdict(result.document, board)["verdict"], "update") << board;
}

// One parameter case holds a test name, the LIF contents to build, and the exact problem text
// expected from the download's own checks.
struct MisfitCase {
  const char* name;
  LibraryLifContents contents;
  const char* problem;
};

// This overload lets gtest print a case by its name in failure messages instead of dumping its
// bytes.
void PrintTo(const MisfitCase& c, std::ostream* out) {
  *out << c.name;
}

class LifForAnotherLibrary : public ::testing::TestWithParam<MisfitCase> {};

// A LIF meant for another library still lets every board be read, so the exit code is 0. The
// document states the problem and gives no board a lif verdict. The table prints the problem
// indented under the LIF line and drops the "LIF rev." column.
TEST_P(LifForAnotherLibrary, IsReportedWithTheDownloadsReasonAndNoBoardVerdicts) {
  const MisfitCase& c = GetParam();
  SurveyRun run;
  run.fake.files.files["other.lif"] = LibraryLifBytes(c.contents);
  const SurveyResult result = run.Run({"--json", "--lif", "other.lif"});
  EXPECT_EQ(result.exitCode, 0) << "the boards were read";
  EXPECT_EQ(result.document["lif"], json({{"file", "other.lif"},
                                          {"fits", false},
                                          {"problem", c.problem},
                                          {"refusedWhenNamed", nullptr},
                                          {"downloadEstimate", nullptr}}));
  for (const json& board : result.document["boards"])
    EXPECT_EQ(board["lif"], nullptr) << board["board"];
  run.ExpectLibraryUnchanged();

  const SurveyResult table = run.Run({"--lif", "other.lif"});
  EXPECT_NE(table.output.find("  LIF                 other.lif does not fit this library:\n"
                              "                      " +
                              std::string(c.problem) + "\n"),
            std::string::npos)
      << table.output;
  EXPECT_EQ(table.output.find("LIF rev."), std::string::npos);
}

// The lambda names each instantiated test after its case's name field. The two cases change the
// library name and identity, and leave out the identity record.
INSTANTIATE_TEST_SUITE_P(
    Table, LifForAnotherLibrary,
    ::testing::Values(MisfitCase{"OtherLibraryType",
                                 LibraryLifContents{.identities = {0xF1FF}, .libraryName = "K1000"},
                                 "Unknown libtype"},
                      MisfitCase{
                          "NoIdentityRecord", LibraryLifContents{.withIdentity = false},
                          "Error: Identity record missing from LIF. Aborting all downloads."}),
    [](const ::testing::TestParamInfo<MisfitCase>& info) { return info.param.name; });

TEST(SurveyWithLif, ImagesTheDownloadWouldRefuseAreSaidToBeRefused) {
  SurveyRun run;
  LibraryLifContents contents;
  contents.revision = {4, 3, 12, 0};
  run.fake.files.files["scsi.lif"] = LibraryLifBytes(contents);
  const SurveyResult result = run.Run({"--json", "--lif", "scsi.lif", "--boards", "M"});
  EXPECT_EQ(result.document["lif"]["fits"], true);
  EXPECT_EQ(Verdict(result.document, "M"),
            json({{"revision", nullptr},
                  {"verdict", "refused"},
                  {"reason",
                   "Error: The LIF file is a SCSI enabled file, however the library is LUN-1 "
                   "enabled."},
                  {"refusedWhenNamed", nullptr}}));
}

// The LIF is read before the port is opened. A missing file gives exit code 1, the system's error
// text on standard error, no standard output, and zero opens of the port.
TEST(SurveyWithLif, ALifFileThatCannotBeReadEndsBeforeThePortIsOpened) {
  SurveyRun run;
  const SurveyResult result = run.Run({"--lif", "missing.lif"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errors,
            "libinfo: cannot read the LIF file missing.lif: No such file or "
            "directory\n");
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(run.fake.serial.opens, 0);
}

// If the main board never answers, the lif object keeps the file name but every judgement is null,
// so it says neither that the LIF fits nor that it does not.
TEST(SurveyWithLif, ALibraryThatCouldNotBeContactedGetsNoComparison) {
  SurveyRun run;
  run.Set("main_no_connect always");
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.document["lif"], json({{"file", "lib.lif"},
                                          {"fits", nullptr},
                                          {"problem", nullptr},
                                          {"refusedWhenNamed", nullptr},
                                          {"downloadEstimate", nullptr}}));
}

// The download with only the LIF named gives every board its built-in identity: it needs the
// identity record, but does not match its values. Such a LIF goes into every board; only a run
// that names a board without /K would refuse it.
TEST(SurveyWithLif, AForeignIdentityRecordStopsOnlyARunThatNamesTheBoardWithoutAnIdentity) {
  // A LIF with identity 0xF2FF still fits and still updates every board. Only the refusal a named
  // board would get is reported, once at the top of the document and again on each board. The
  // table states it just once.
  SurveyRun run;
  run.fake.files.files["foreign.lif"] = LibraryLifBytes(LibraryLifContents{.identities = {0xF2FF}});
  const SurveyResult result = run.Run({"--json", "--lif", "foreign.lif"});
  EXPECT_EQ(result.exitCode, 0);
  const std::string badging = "Error: LIF file badging does not match that of the library.";
  EXPECT_EQ(result.document["lif"]["fits"], true);
  EXPECT_EQ(result.document["lif"]["problem"], nullptr);
  EXPECT_EQ(result.document["lif"]["refusedWhenNamed"], badging);
  for (const json& board : result.document["boards"]) {
    EXPECT_EQ(board["lif"]["verdict"], "update") << board["board"];
    EXPECT_EQ(board["lif"]["refusedWhenNamed"], badging) << board["board"];
  }
  const SurveyResult table = run.Run({"--lif", "foreign.lif"});
  EXPECT_NE(table.output.find("foreign.lif fits this library\n"), std::string::npos);
  EXPECT_EQ(Occurrences(table.output, badging), 1u) << "said once, not per board";
  EXPECT_NE(table.output.find("A download that names a board without giving it an identity (/K) "
                              "refuses the LIF for it:\n    " +
                              badging + "\n"),
            std::string::npos)
      << table.output;
}

// Revisions are compared as numbers. D's 5.10.0001 is newer than 5.03.0010, and S2's default
// 5.03.0011 is newer too, so both are downgrades. The table gathers D and S2 into a single
// sentence.
TEST(SurveyWithLif, AnOlderRevisionThanTheBoardRunsIsADowngrade) {
  SurveyRun run;
  run.fake.files.files["older.lif"] =
      LibraryLifBytes(LibraryLifContents{.revision = {5, 3, 10, 0}});
  run.Set("app M 5.03.0010");  // the LIF's own: current
  run.Set("app D 5.10.0001");  // newer by its minor number, though it sorts before as text
  run.Set("app P 5.03.0009");  // older: an update
  run.Set("app S1 5.03.001");  // no revision at all: an update, since nothing says it is newer
  const SurveyResult result = run.Run({"--json", "--lif", "older.lif", "--boards", "M,D,P,S1,S2"});
  EXPECT_EQ(Verdict(result.document, "M")["verdict"], "current");
  EXPECT_EQ(Verdict(result.document, "D")["verdict"], "downgrade");
  EXPECT_EQ(Verdict(result.document, "P")["verdict"], "update");
  EXPECT_EQ(Verdict(result.document, "S1")["verdict"], "update");
  EXPECT_EQ(Verdict(result.document, "S2")["verdict"], "downgrade") << "5.03.0011 runs there";

  const SurveyResult table = run.Run({"--lif", "older.lif", "--boards", "D,S2"});
  EXPECT_NE(table.output.find("5.03.0010  downgrade\n"), std::string::npos) << table.output;
  EXPECT_NE(table.output.find("A download puts an older revision than they run into D and S2 (a "
                              "downgrade).\n"),
            std::string::npos)
      << table.output;
}

// An absent board is absent whatever the LIF holds for it; a refusal is said once for all the
// boards it concerns.
TEST(SurveyWithLif, ARefusedImageIsRefusedForPresentBoardsAndAbsentOnesStayAbsent) {
  // Only the drivsled images get revision 4.3.12.0. The present sleds S1 and S2 are refused with
  // the SCSI message, S3 to S6 stay absent, and M still gets "update". The message appears once,
  // and "refused" appears on exactly two rows.
  SurveyRun run;
  lif::LifDescription description = LibraryLif();
  for (lif::EntryDescription& entry : description.entries) {
    if (entry.name.starts_with("drivsled")) entry.revision = {4, 3, 12, 0};
  }
  run.fake.files.files["scsi-sleds.lif"] = lif::BuildLif(description);
  run.Set("absent S3 S4 S5 S6");
  const SurveyResult result = run.Run({"--json", "--lif", "scsi-sleds.lif"});
  const std::string scsi =
      "Error: The LIF file is a SCSI enabled file, however the library is LUN-1 enabled.";
  for (const std::string sled : {"S1", "S2"}) {
    EXPECT_EQ(Verdict(result.document, sled)["verdict"], "refused") << sled;
    EXPECT_EQ(Verdict(result.document, sled)["reason"], scsi) << sled;
  }
  for (const std::string sled : {"S3", "S4", "S5", "S6"})
    EXPECT_EQ(Verdict(result.document, sled)["verdict"], "absent") << sled;
  EXPECT_EQ(Verdict(result.document, "M")["verdict"], "update");

  const SurveyResult table = run.Run({"--lif", "scsi-sleds.lif"});
  EXPECT_EQ(Occurrences(table.output, scsi), 1u) << table.output;
  EXPECT_NE(
      table.output.find("\nA download refuses the LIF's image for S1 and S2:\n    " + scsi + "\n"),
      std::string::npos)
      << table.output;
  EXPECT_EQ(Occurrences(table.output, "  refused\n"), 2u) << table.output;
}

// D's setting gives the library identity 0xf0ff, which does not match the LIF's 0xF1FF. The
// download would stop before any board, so the LIF does not fit and no board gets a verdict.
TEST(SurveyWithLif, ALibraryOfAnotherIdentityTakesNoLifAtAll) {
  SurveyRun run;
  run.Set("app D 5.03.0011 0xf0ff");
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  EXPECT_EQ(result.document["lif"]["fits"], false);
  EXPECT_EQ(result.document["lif"]["problem"],
            "A download stops before any board: the library's identity is 0xF0FF, not 0xF1FF.");
  for (const json& board : result.document["boards"])
    EXPECT_EQ(board["lif"], nullptr);
}

// Adds up the image sizes for the letters given. A repeated letter counts its image again, so five
// 'S' stand for S1 to S5, all of which take the same image.
std::size_t ImageBytes(std::initializer_list<char> letters) {
  std::size_t bytes = 0;
  for (const char letter : letters)
    bytes += LifImageFor(letter).size();
  return bytes;
}

double Seconds(const json& estimate) {
  return estimate["seconds"].get<double>();
}

// The boards a download of the LIF would write, their images, and the time it would take:
// the images and the requests around them at 38400 bit/s, and a second's pause after each board
// the download asks.
TEST(SurveyWithLif, EstimatesTheDownloadsTimeFromWhatItWouldWrite) {
  // With M current and S6 absent, a download writes seven boards: D, P and S1 to S5.
  SurveyRun run;
  run.Set("app M 5.03.0012");
  run.Set("absent S6");
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  const json estimate = result.document["lif"]["downloadEstimate"];
  EXPECT_EQ(estimate["boards"], 7) << "D, P, S1 to S5";
  const std::size_t bytes = ImageBytes({'D', 'P', 'S', 'S', 'S', 'S', 'S'});
  EXPECT_EQ(estimate["bytes"], bytes);
  // Each byte takes 10 bits on the wire, so at 38400 bit/s, 3840 bytes take 1 s. The upper bound
  // allows 20% on top of that, plus the nine pauses and another 8 s.
  const double wire = static_cast<double>(bytes) * 10 / 38400;
  // Nine boards asked (M current, S6 absent): nine pauses, and the commands around the images.
  EXPECT_GT(Seconds(estimate), wire + 9);
  EXPECT_LT(Seconds(estimate), wire * 1.2 + 9 + 8);

  // Every board current: nothing written, the asking alone.
  SurveyRun current;
  // With every board current, nothing is written, yet the nine boards are still asked and so the
  // nine pauses still count.
  for (const std::string board : {"M", "D", "P", "S1", "S2", "S3", "S4", "S5", "S6"})
    current.Set("app " + board + " 5.03.0012");
  const json none = current.Run({"--json", "--lif", "lib.lif"}).document["lif"]["downloadEstimate"];
  EXPECT_EQ(none["boards"], 0);
  EXPECT_EQ(none["bytes"], 0);
  EXPECT_GT(Seconds(none), 9);
  EXPECT_LT(Seconds(none), 9 + 8);

  // An empty slot that stays silent holds a download's connect for a minute.
  SurveyRun silent;
  silent.Set("app M 5.03.0012");
  silent.Set("absent S6");
  silent.Set("absent_reply silent");
  const json slow = silent.Run({"--json", "--lif", "lib.lif"}).document["lif"]["downloadEstimate"];
  EXPECT_NEAR(Seconds(slow) - Seconds(estimate), 60.5, 0.2);

  // The table gives the board count and the bytes grouped with commas, as Grouped writes them.
  const SurveyResult table = run.Run({"--lif", "lib.lif"});
  EXPECT_NE(table.output.find("  Download            writes 7 boards, " + Grouped(bytes) +
                              " bytes, about "),
            std::string::npos)
      << table.output;
}

// Each column is pushed to its widest: the largest revision, a refused picker, a long path,
// escaped bytes in a version and a serial number, a fault on S2 and an absent S5. No output line
// may then exceed 100 characters.
TEST(SurveyWithLif, NoLineOfTheTableIsWiderThanAHundredCharacters) {
  SurveyRun run;
  lif::LifDescription description = LibraryLif();
  for (lif::EntryDescription& entry : description.entries) {
    if (entry.name.starts_with("drivsled")) entry.revision = {15, 255, 65535, 0};  // the widest
    if (entry.name.starts_with("picker")) entry.revision = {4, 3, 12, 0};
  }
  const std::string longName =
      "a/rather/long/directory/name/that/an/operator/might/well/use/for/the/firmware/of/a/"
      "library/lib.lif";
  run.fake.files.files[longName] = lif::BuildLif(description);
  run.Set("app M 5.0\xE9\xFF\xFE\xFD\xFC\xFB");  // every byte of it shown as \xNN
  run.Set("fault S2 rb_wrong_echo nth 30");
  run.Set("absent S5");
  run.Set("serial LS\x01\x02\x03\x04\x05\x06\x07\x08\x0e\x0f\x10\x11");
  const SurveyResult result = run.Run({"--lif", longName});
  std::size_t widest = 0;
  std::size_t start = 0;
  // A line's width is the distance from its start to the next newline, with the newline itself not
  // counted.
  while (start < result.output.size()) {
    const std::size_t end = result.output.find('\n', start);
    widest = std::max(widest, end - start);
    start = end + 1;
  }
  EXPECT_LE(widest, 100u) << result.output;
  // The over-wide version and revision appear as notes that name the board, and each unprintable
  // byte is written as \xNN.
  EXPECT_NE(result.output.find("M: its application version is 5.0\\xE9\\xFF"), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("S1: the LIF's revision is 15.255.65535."), std::string::npos)
      << result.output;
}

// A single board takes the singular "board". The tally ends after "absent" when no board went
// unread.
TEST(SurveyWithLif, OneBoardIsOneBoard) {
  SurveyRun run;
  const SurveyResult result = run.Run({"--boards", "M"});
  EXPECT_NE(result.output.find("1 board asked for: 1 answered, 0 absent.\n"), std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace dl::test
