// A survey with a LIF file: whether the LIF fits the library, and for each board what a download
// of it would do, decided by the download's own checks and comparison.
#include <gtest/gtest.h>

#include "survey_harness.h"

namespace dl::test {
namespace {

using nlohmann::json;

json Verdict(const json& document, const std::string& board) {
  return BoardEntry(document, board)["lif"];
}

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
  EXPECT_EQ(result.document["lif"],
            json({{"file", "lib.lif"}, {"fits", true}, {"problem", nullptr}}));

  const json current{{"revision", "5.03.0012"}, {"verdict", "current"}, {"reason", nullptr}};
  const json update{{"revision", "5.03.0012"}, {"verdict", "update"}, {"reason", nullptr}};
  EXPECT_EQ(Verdict(result.document, "M"), current);
  EXPECT_EQ(Verdict(result.document, "S2"), current);
  EXPECT_EQ(Verdict(result.document, "S3"), current);
  for (const std::string board : {"D", "S1", "S4"})
    EXPECT_EQ(Verdict(result.document, board), update) << board;
  EXPECT_EQ(Verdict(result.document, "P"),
            json({{"revision", nullptr}, {"verdict", "not-in-lif"}, {"reason", nullptr}}));
  EXPECT_EQ(Verdict(result.document, "S5")["verdict"], "absent");
  EXPECT_EQ(Verdict(result.document, "S6")["verdict"], "unknown");
  run.ExpectLibraryUnchanged();

  const SurveyResult table = run.Run({"--lif", "lib.lif"});
  EXPECT_NE(table.output.find("  LIF                 lib.lif fits this library\n"),
            std::string::npos)
      << table.output;
  EXPECT_NE(table.output.find("Appl. pers.  LIF revision  With the LIF\n"
                              "M      main      yes      1.00.0003     5.03.0012      0xFFFF      "
                              "0xFFFF       5.03.0012     current\n"
                              "D      display   yes      1.00.0003     5.03.0011      0xFFFF      "
                              "0xF1FF       5.03.0012     update\n"
                              "P      picker    yes      1.00.0003     5.03.0011      0xFFFF      "
                              "0xFFFF       -             not in LIF\n"),
            std::string::npos)
      << table.output;
}

// What libinfo says must be what download does: the boards it calls current are the ones a
// download of the same LIF skips, and the ones it would update are the ones it downloads.
TEST(SurveyWithLif, AgreesWithWhatTheDownloadsVerificationDoes) {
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

struct MisfitCase {
  const char* name;
  LibraryLifContents contents;
  const char* problem;
};

void PrintTo(const MisfitCase& c, std::ostream* out) {
  *out << c.name;
}

class LifForAnotherLibrary : public ::testing::TestWithParam<MisfitCase> {};

TEST_P(LifForAnotherLibrary, IsReportedWithTheDownloadsReasonAndNoBoardVerdicts) {
  const MisfitCase& c = GetParam();
  SurveyRun run;
  run.fake.files.files["other.lif"] = LibraryLifBytes(c.contents);
  const SurveyResult result = run.Run({"--json", "--lif", "other.lif"});
  EXPECT_EQ(result.exitCode, 0) << "the boards were read";
  EXPECT_EQ(result.document["lif"],
            json({{"file", "other.lif"}, {"fits", false}, {"problem", c.problem}}));
  for (const json& board : result.document["boards"])
    EXPECT_EQ(board["lif"], nullptr) << board["board"];
  run.ExpectLibraryUnchanged();

  const SurveyResult table = run.Run({"--lif", "other.lif"});
  EXPECT_NE(table.output.find("  LIF                 other.lif does not fit this library: " +
                              std::string(c.problem) + "\n"),
            std::string::npos)
      << table.output;
  EXPECT_EQ(table.output.find("With the LIF"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LifForAnotherLibrary,
    ::testing::Values(
        MisfitCase{"OtherLibraryType",
                   LibraryLifContents{.identities = {0xF1FF}, .libraryName = "K1000"},
                   "Unknown libtype"},
        MisfitCase{"BadgedForAnotherLibrary", LibraryLifContents{.identities = {0xF0FF}},
                   "Error: LIF file badging does not match that of the library."},
        MisfitCase{"NoIdentityRecord", LibraryLifContents{.withIdentity = false},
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
                   "enabled."}}));
}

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

TEST(SurveyWithLif, ALibraryThatCouldNotBeContactedGetsNoComparison) {
  SurveyRun run;
  run.Set("main_no_connect always");
  const SurveyResult result = run.Run({"--json", "--lif", "lib.lif"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.document["lif"],
            json({{"file", "lib.lif"}, {"fits", nullptr}, {"problem", nullptr}}));
}

}  // namespace
}  // namespace dl::test
