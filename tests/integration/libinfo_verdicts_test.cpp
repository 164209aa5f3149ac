// What libinfo says a download of a LIF would do, against what download then did on the same
// library: the built programs against libsim on a pseudo-terminal, for a LIF whose identity record
// names another library, a LIF older than the boards, and a LIF whose drive sled image the
// download refuses. Each board's verdict is checked against libsim's report and download's words.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "integration/library_files.h"
#include "support/libinfo_document.h"
#include "support/library_session.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

const std::vector<std::string> kBoards{"M", "D", "P", "S1", "S2", "S3", "S4", "S5", "S6"};

struct VerdictCase {
  const char* name;
  std::vector<std::uint8_t> lif;
  std::vector<std::string> settings;
  std::map<std::string, std::string> verdicts;  // what libinfo must say of each board
  std::string revision;                         // the LIF's revision text
  int downloadExit;  // 2 where the download fails a board (a refused image)
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
  *out << c.name;
}

// What download printed for one board: from its COMMAND line to the next one, or to the end of
// the downloads.
std::string BoardSection(const std::string& output, const std::string& board) {
  const std::string command = "-> Board '" + board + "'\n";
  const std::size_t start = output.find(command);
  if (start == std::string::npos) return {};
  const std::size_t from = start + command.size();
  const std::size_t end =
      std::min(output.find("COMMAND: ", from), output.find("\nAll Commands Complete", from));
  return output.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

std::map<std::string, std::string> AllBut(const std::string& verdict,
                                          std::map<std::string, std::string> others) {
  for (const std::string& board : kBoards)
    others.emplace(board, verdict);
  return others;
}

std::vector<std::uint8_t> ScsiSleds() {
  lif::LifDescription description = LibraryLif();
  for (lif::EntryDescription& entry : description.entries) {
    if (entry.name.starts_with("drivsled")) entry.revision = {4, 3, 12, 0};
  }
  return lif::BuildLif(description);
}

class LibinfoVerdicts : public ::testing::TestWithParam<VerdictCase> {};

// Each verdict, as libsim's report and download's output tell what download did to the board.
TEST_P(LibinfoVerdicts, AreWhatTheDownloadThenDoes) {
  const VerdictCase& c = GetParam();
  TempDir dir;
  dir.Write("lib.lif", AsText(c.lif));
  SimulatedLibrary library(dir, c.settings);
  ASSERT_TRUE(library.ready()) << library.Output();

  const ProcessResult survey = RunLibinfoOn(library, dir, {"--lif", "lib.lif", "--json"});
  ASSERT_EQ(survey.exitCode, 0) << survey.output;
  const json document = LibinfoDocument(survey.output);
  ASSERT_FALSE(document.is_discarded()) << survey.output;
  ASSERT_EQ(document["lif"]["fits"], true) << survey.output;

  const ProcessResult download = RunDownloadOn(library, dir, {"/C1", "/Flib.lif"}, 180s);
  EXPECT_EQ(download.exitCode, c.downloadExit) << download.output;
  const std::string report = library.StopAndReport();

  std::size_t written = 0;
  for (const json& entry : document["boards"]) {
    const std::string board = entry["board"];
    const std::string verdict = entry["lif"]["verdict"];
    EXPECT_EQ(verdict, c.verdicts.at(board)) << board;
    const bool downloaded = report.find("board " + board + " download DL ") != std::string::npos;
    const std::string section = BoardSection(download.output, board);
    if (verdict == "update" || verdict == "downgrade") {
      ++written;
      EXPECT_TRUE(downloaded) << board << "\n" << report;
      EXPECT_NE(section.find("End DL...\n"), std::string::npos) << board << "\n" << section;
      EXPECT_NE(ReportLine(report, "board " + board + " application personality")
                    .find("version \"" + c.revision + "\""),
                std::string::npos)
          << board << ": it runs the LIF's revision now";
    } else if (verdict == "current") {
      EXPECT_FALSE(downloaded) << board;
      EXPECT_NE(section.find("Verifying download required...  not required; skipping.\n"),
                std::string::npos)
          << board << ": asked, then skipped\n"
          << section;
    } else if (verdict == "absent") {
      EXPECT_EQ(ReportLine(report, "board " + board + " absent"), "board " + board + " absent");
      EXPECT_FALSE(downloaded) << board;
    } else if (verdict == "refused") {
      EXPECT_FALSE(downloaded) << board;
      // The reason libinfo gave is the line the download printed for the board, right after its
      // COMMAND line: it refused the image before it used the line.
      EXPECT_EQ(section, entry["lif"]["reason"].get<std::string>() + "\n") << board;
    } else {
      ADD_FAILURE() << board << ": no verdict this case expects: " << verdict;
    }
  }
  EXPECT_EQ(document["lif"]["downloadEstimate"]["boards"], written);
}

INSTANTIATE_TEST_SUITE_P(
    Lifs, LibinfoVerdicts,
    ::testing::Values(
        // The download with only the LIF named gives every board its built-in identity: the
        // record is needed, its values are not matched.
        VerdictCase{"ForeignIdentityRecord",
                    LibraryLifBytes(LibraryLifContents{.identities = {0xF2FF}}),
                    {"app M 5.03.0012"},
                    AllBut("update", {{"M", "current"}}),
                    "5.03.0012",
                    0},
        VerdictCase{"OlderRevision",
                    LibraryLifBytes(LibraryLifContents{.revision = {5, 3, 10, 0}}),
                    {"app D 5.03.0010", "app P 5.03.0009"},
                    AllBut("downgrade", {{"D", "current"}, {"P", "update"}}),
                    "5.03.0010",
                    0},
        VerdictCase{"RefusedSledImage",
                    ScsiSleds(),
                    {"absent S3 S4 S5 S6"},
                    AllBut("absent", {{"M", "update"},
                                      {"D", "update"},
                                      {"P", "update"},
                                      {"S1", "refused"},
                                      {"S2", "refused"}}),
                    "5.03.0012",
                    2}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

// What libinfo notes beside its verdicts for a LIF whose identity record names another library:
// a download that names the board without /K refuses it, in those very words.
TEST(LibinfoVerdicts, TheNoteOnANamedRunIsWhatSuchARunSays) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes(LibraryLifContents{.identities = {0xF2FF}})));
  SimulatedLibrary library(dir, {});
  ASSERT_TRUE(library.ready()) << library.Output();
  const json document = LibinfoDocument(
      RunLibinfoOn(library, dir, {"--lif", "lib.lif", "--json", "--boards", "M"}).output);
  ASSERT_FALSE(document.is_discarded());
  const std::string note = document["boards"][0]["lif"]["refusedWhenNamed"];
  EXPECT_EQ(note, "Error: LIF file badging does not match that of the library.");

  const ProcessResult named = RunDownloadOn(library, dir, {"/C1", "/Flib.lif", "/M"}, 120s);
  EXPECT_NE(named.output.find(note + "\n"), std::string::npos) << named.output;
  const std::string report = library.StopAndReport();
  EXPECT_EQ(report.find("board M download DL "), std::string::npos) << "M was not written";
}

}  // namespace
}  // namespace dl::test
