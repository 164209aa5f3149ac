// libinfo, the built program, against the built simulated library on a pseudo-terminal: a survey
// of the library, a download of a LIF, and a survey that finds every board current; libsim's
// report shows that the surveys wrote, downloaded, unlearned and restarted nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "integration/library_files.h"
#include "library_model.h"
#include "support/libinfo_document.h"
#include "support/library_session.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The main board already runs the LIF's revision; every other board holds the older 5.03.0011.
const std::vector<std::string> kSettings{"app M 5.03.0012"};
const std::vector<std::string> kBoards{"M", "D", "P", "S1", "S2", "S3", "S4", "S5", "S6"};

// The report lines that tell what changed the library and what each board holds.
std::string ChangesAndMemory(const std::string& report) {
  std::string lines = ReportLine(report, "library changes ") + "\n";
  for (const std::string& line : LinesStartingWith(report, "board "))
    if (line.find(" memory crc32 ") != std::string::npos) lines += line + "\n";
  return lines;
}

TEST(LibinfoAgainstLibsim, SurveyDownloadSurveyFindsEveryBoardCurrentAndTheSurveysChangeNothing) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  SimulatedLibrary library(dir, kSettings);
  ASSERT_TRUE(library.ready()) << library.Output();

  const ProcessResult before = RunLibinfoOn(library, dir, {"--lif", "lib.lif", "--json"});
  ASSERT_EQ(before.exitCode, 0) << before.output;
  const json first = LibinfoDocument(before.output);
  ASSERT_FALSE(first.is_discarded()) << before.output;
  EXPECT_EQ(first["lif"]["fits"], true);
  for (const json& board : first["boards"]) {
    EXPECT_EQ(board["complete"], true) << board["board"];
    EXPECT_EQ(board["lif"]["verdict"], board["board"] == "M" ? "current" : "update")
        << board["board"];
  }

  const ProcessResult download = RunDownloadOn(library, dir, {"/C1", "/Flib.lif"}, 120s);
  ASSERT_EQ(download.exitCode, 0) << download.output;

  const ProcessResult after = RunLibinfoOn(library, dir, {"--lif", "lib.lif"});
  ASSERT_EQ(after.exitCode, 0) << after.output;
  for (const std::string& board : kBoards) {
    const std::vector<std::string> rows = LinesStartingWith(after.output, board + " ");
    ASSERT_EQ(rows.size(), 1u) << board << "\n" << after.output;
    EXPECT_TRUE(rows.front().ends_with("  5.03.0012   0xFFFF      " +
                                       std::string(board == "D"      ? "0xF1FF"
                                                   : board[0] == 'S' ? "0xF0FF"
                                                                     : "0xFFFF") +
                                       "       5.03.0012  current"))
        << rows.front();
  }
  EXPECT_NE(after.output.find("lib.lif fits this library\n"), std::string::npos);
  const std::string report = library.StopAndReport();
  EXPECT_NE(report.find("library malformed 0\n"), std::string::npos) << report;

  // The same download alone, on a library of its own: the surveys around it added nothing.
  TempDir alone;
  alone.Write("lib.lif", AsText(LibraryLifBytes()));
  SimulatedLibrary reference(alone, kSettings);
  ASSERT_TRUE(reference.ready()) << reference.Output();
  ASSERT_EQ(RunDownloadOn(reference, alone, {"/C1", "/Flib.lif"}, 120s).exitCode, 0);
  const std::string referenceReport = reference.StopAndReport();
  EXPECT_EQ(ChangesAndMemory(report), ChangesAndMemory(referenceReport));
  EXPECT_NE(ReportLine(report, "library changes "),
            "library changes memory-writes 0 downloads 0 unlearns 0 reboots 0")
      << "the download did its work";
}

TEST(LibinfoAgainstLibsim, ASurveyAloneLeavesEveryBoardAsItWas) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  SimulatedLibrary library(dir, kSettings);
  ASSERT_TRUE(library.ready()) << library.Output();
  const ProcessResult survey = RunLibinfoOn(library, dir, {"--lif", "lib.lif"});
  EXPECT_EQ(survey.exitCode, 0) << survey.output;
  const std::string report = library.StopAndReport();

  EXPECT_EQ(ReportLine(report, "library changes "),
            "library changes memory-writes 0 downloads 0 unlearns 0 reboots 0");
  sim::Scenario scenario;
  for (const std::string& setting : kSettings)
    ASSERT_EQ(sim::ApplyScenarioLine(scenario, setting), "");
  const sim::LibraryModel fresh(scenario);
  for (const std::string& board : kBoards) {
    const sim::BoardId id{board[0],
                          static_cast<std::uint8_t>(board.size() == 2 ? board[1] - '0' : 0)};
    EXPECT_EQ(ReportLine(report, "board " + board + " memory crc32 "),
              "board " + board + " memory crc32 " + Hex8(fresh.Memory(id).ContentCrc32()));
    EXPECT_EQ(ReportLine(report, "board " + board + " written "),
              "board " + board + " written none");
  }
  EXPECT_NE(report.find("library malformed 0\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace dl::test
