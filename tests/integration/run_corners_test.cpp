// The built download (and libinfo) against the built simulated library on a pseudo-terminal, in the
// corners an operator or a support engineer reaches: a trace or log file that is a file the run
// reads, by any name; the closing commands after a board that failed while connected; empty drive
// sled slots; port numbers that are no port and LIF names with versions in them; and what the
// records say after a stop, and which directory a file name is shown in.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/trace_line.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// The line the simulated library's transcript gets when the host opens the line; a refusing test
// checks it is absent to show that the run stopped before it touched the port.
const std::string kHostOpened = "-- host opened the line";

// Resolves links and dots in the temporary directory's path, so an expected message can be built
// from the same resolved path as the directory the run works in.
std::string Canonical(const TempDir& dir) {
  return std::filesystem::canonical(dir.path()).string();
}

// --- 1. A trace or log file is never a file the run reads -----------------------------------

struct Clash {
  // This is the case's test name, through the name generator of the instantiation, so each case
  // needs its own valid name.
  const char* name;
  std::vector<std::string> args;
  std::string trace;  // DOWNLOAD_TRACE; "DIR" stands for the directory, empty: not set
  // The name is relative to the temporary directory and is read once before the run and once after
  // it.
  std::string kept;   // the file that must keep every byte
  // This is the expected end of the output, and "DIR" in it is replaced as in trace; "DIR/lib.lif"
  // with a directory /tmp/x becomes "/tmp/x/lib.lif".
  std::string message;
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const Clash& c, std::ostream* out) {
  *out << c.name;
}

// Replaces each "DIR" with the directory path, and text without "DIR" comes back unchanged; the
// expectations and the environment value are both built through it, so they agree on the path.
std::string InDirectory(std::string text, const TempDir& dir) {
  for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at))
    text.replace(at, 3, dir.path());
  return text;
}

// Each case builds its own directory and library, so no case sees another's files.
class FileTheRunReads : public testing::TestWithParam<Clash> {};

TEST_P(FileTheRunReads, IsNeverWrittenOverByTheTraceOrTheLog) {
  const Clash& c = GetParam();
  TempDir dir;
  // The LIF and the image are kept as text so that their bytes can be compared exactly after the
  // run.
  const std::string lif = AsText(LibraryLifBytes());
  const std::string image = AsText(ApplicationImage('S', "6.00.0001", 0xFFFF, 4));
  dir.Write("lib.lif", lif);
  dir.Write("sled.img", image);
  dir.Write("DL_ApplOutput.txt", image);  // an image that happens to have the log file's name
  std::filesystem::create_directory(dir / "sub");
  // A hard link gives the same file a second name, so a trace written through copy.lif would
  // overwrite lib.lif although the names differ; the assertion makes sure the link exists before
  // anything relies on it.
  ASSERT_EQ(link((dir / "lib.lif").c_str(), (dir / "copy.lif").c_str()), 0);
  // This is read before the library starts, so any change made during the run shows in the final
  // comparison.
  const std::string before = dir.Read(c.kept);

  SimulatedLibrary library(dir, {});
  ASSERT_TRUE(library.ready()) << library.Output();
  std::vector<std::pair<std::string, std::string>> env;
  // When the trace is empty, DOWNLOAD_TRACE is left unset; the log-file cases clash through the
  // 'O' option instead.
  if (!c.trace.empty()) env.emplace_back("DOWNLOAD_TRACE", InDirectory(c.trace, dir));
  const ProcessResult result = RunDownloadOn(library, dir, c.args, 30s, std::nullopt, env);
  // The library is stopped before the checks, so its transcript is complete when it is searched.
  library.StopAndReport();

  EXPECT_EQ(result.exitCode, 1) << result.output;
  // ends_with makes the refusal the last thing printed, with "DIR" resolved the same way as in the
  // trace value.
  EXPECT_TRUE(result.output.ends_with(InDirectory(c.message, dir))) << result.output;
  EXPECT_EQ(dir.Read(c.kept), before) << c.kept << " lost bytes";
  EXPECT_EQ(library.Transcript().find(kHostOpened), std::string::npos) << "the port was opened";
}

// This is the shared tail of every DOWNLOAD_TRACE refusal; the log-file cases use their own
// wording.
const std::string kNameAnother = "that this run reads; name another file for the trace.\n";

INSTANTIATE_TEST_SUITE_P(
    Names, FileTheRunReads,
    testing::Values(
        Clash{"TraceInTheCurrentDirectory",
              {"/F", "lib.lif", "/M"},
              "./lib.lif",
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file ./lib.lif, which is the LIF file lib.lif " +
                  kNameAnother},
        Clash{"TraceByAbsolutePath",
              {"/F", "lib.lif", "/M"},
              "DIR/lib.lif",
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file DIR/lib.lif, which is the LIF file lib.lif " +
                  kNameAnother},
        Clash{
            "TraceThroughDotDot",
            {"/F", "lib.lif", "/M"},
            "sub/../lib.lif",
            "lib.lif",
            "Error: DOWNLOAD_TRACE names the file sub/../lib.lif, which is the LIF file lib.lif " +
                kNameAnother},
        Clash{"TraceByAHardLink",
              {"/F", "lib.lif", "/M"},
              "copy.lif",
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file copy.lif, which is the LIF file lib.lif " +
                  kNameAnother},
        Clash{"TraceIsAnOwnImage",
              {"/S1sled.img"},
              "DIR/sled.img",
              "sled.img",
              "Error: DOWNLOAD_TRACE names the file DIR/sled.img, which is the image file "
              "sled.img " +
                  kNameAnother},
        Clash{"LogIsAnOwnImageNamedBefore",
              {"/S1DL_ApplOutput.txt", "/O"},
              "",
              "DL_ApplOutput.txt",
              "Error: The log file DL_ApplOutput.txt of the 'O' option is the image file "
              "DL_ApplOutput.txt that this run reads; run from another directory, or without the "
              "'O' option.\n"},
        Clash{"LogIsAnOwnImageNamedAfter",
              {"/O", "/S1DL_ApplOutput.txt"},
              "",
              "DL_ApplOutput.txt",
              "Error: The log file DL_ApplOutput.txt of the 'O' option is the image file "
              "DL_ApplOutput.txt that this run reads; run from another directory, or without the "
              "'O' option.\n"}),
    [](const testing::TestParamInfo<Clash>& info) { return std::string(info.param.name); });

// libinfo's --trace gets the same check as download's DOWNLOAD_TRACE: "./lib.lif" differs from the
// LIF's name only in spelling.
TEST(LibinfoTrace, ThatIsTheLifByAnotherNameIsRefusedAndTheLifKeepsEveryByte) {
  TempDir dir;
  const std::string lif = AsText(LibraryLifBytes());
  dir.Write("lib.lif", lif);
  SimulatedLibrary library(dir, {});
  ASSERT_TRUE(library.ready()) << library.Output();
  ProcessOptions options;
  options.args = {"--lif", "lib.lif", "--trace", "./lib.lif"};
  // The library's link is handed to libinfo as its first port through the environment.
  options.env = {{"DOWNLOAD_COM1", library.link()}};
  options.workingDirectory = dir.path();
  options.timeout = 30s;
  // Exit code 1 together with the exact output means the only thing printed is the refusal.
  const ProcessResult survey = RunProcess(LibinfoBinary(), options);
  library.StopAndReport();
  EXPECT_EQ(survey.exitCode, 1);
  EXPECT_EQ(survey.output,
            "libinfo: --trace ./lib.lif names the LIF file lib.lif; name another file for the "
            "trace\n");
  EXPECT_EQ(dir.Read("lib.lif"), lif);
  EXPECT_EQ(library.Transcript().find(kHostOpened), std::string::npos);
}

// --- 2. After a board that failed while connected, the closing commands reach the library ----

class BoardLeftConnected : public testing::TestWithParam<std::pair<const char*, const char*>> {};

// The first item of the parameter is a libsim fault setting and the second is the download
// argument that names the faulted board.
TEST_P(BoardLeftConnected, IsDisconnectedAndSs0AndTheRunCommandReachTheLibrary) {
  const auto [fault, request] = GetParam();
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {fault}, {"/Flib.lif", request});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  // Exit code 2 marks a run in which a board failed, unlike the 1 of the refusals above.
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  // SS and RU must both reach the library as library commands, not the board left connected; the
  // next checks find neither in that board's command line.
  EXPECT_EQ(ReportLine(run.report, "library closing-commands"),
            "library closing-commands SS:library RU:library")
      << run.report;
  // Drops the leading '/', so "/S3" gives "S3" and "/P" gives "P", the board names the report
  // uses.
  const std::string board = std::string(request).substr(1);
  const std::string commands = ReportLine(run.report, "board " + board + " commands");
  EXPECT_EQ(commands.find("SS="), std::string::npos) << commands;
  EXPECT_EQ(commands.find("RU="), std::string::npos) << commands;
  // This shows that no garbled command reached the library while the failed board was still
  // connected.
  EXPECT_NE(run.report.find("library malformed 0\n"), std::string::npos) << run.report;
}

INSTANTIATE_TEST_SUITE_P(Faults, BoardLeftConnected,
                         testing::Values(std::make_pair("fault P wrong_letter_at 2", "/P"),
                                         std::make_pair("fault S3 wrong_number_at 2", "/S3")),
                         [](const auto& info) {
                           // The test name comes from the request's letter: "/P" gives WrongBoard
                           // and "/S3" gives WrongBoardNumber.
                           return std::string(info.param.second[1] == 'P' ? "WrongBoard"
                                                                          : "WrongBoardNumber");
                         });

// --- 3. An empty drive sled slot is not a failed board ------------------------------------------

TEST(EmptySledSlots, MakeNoDefaultRunFail) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // No board is named, slots S2 to S6 are marked absent, and the bound is 60 s, twice the 30 s the
  // other single runs here allow.
  const LibraryRun run = RunAgainstLibsim(dir, {"absent S2 S3 S4 S5 S6"}, {"/Flib.lif", "/O"}, 60s);
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  ASSERT_TRUE(run.log.has_value());
  // Each absent slot needs both its console explanation and its "Skipping board" log line.
  for (int sled = 2; sled <= 6; ++sled) {
    const std::string board = "S" + std::to_string(sled);
    EXPECT_NE(run.download.output.find("Cannot connect to board " + board + ".\nBoard '" + board +
                                       "' is not present: the library has no board in that "
                                       "slot.\n"),
              std::string::npos)
        << run.download.output;
    EXPECT_NE(run.log->find("COMMAND: Application Download[lib.lif] -> Board '" + board +
                            "' not present.  Skipping board.\r\n"),
              std::string::npos)
        << *run.log;
  }
  // No "failed." anywhere in the log means that a skipped slot counts as no failure.
  EXPECT_EQ(run.log->find("failed."), std::string::npos) << *run.log;
  // S1, the one sled present, still downloads to completion.
  EXPECT_TRUE(ReportLine(run.report, "board S1 download DL").ends_with(" complete")) << run.report;
}

TEST(EmptySledSlots, ASledNamedAloneThatIsNotThereFailsTheRun) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // Named on its own, the absent S2 is a failed board: the exit code is 2, the output has no "not
  // present" explanation, and the log holds just the failure and the summary.
  const LibraryRun run = RunAgainstLibsim(dir, {"absent S2"}, {"/Flib.lif", "/S2", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 2) << run.download.output;
  EXPECT_EQ(run.download.output.find("is not present"), std::string::npos);
  // The optional log is compared with the whole text, so it must exist and match byte for byte, CR
  // LF line ends included.
  EXPECT_EQ(run.log,
            "COMMAND: Application Download[lib.lif] -> Board 'S2' failed.\r\n"
            "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n"
            "\r\n\r\n");
}

// --- 4. A port number that is no port; a LIF name with dots in it ---------------------------

TEST(PortNumber, ThatIsNoPortIsRefusedBeforeAnythingIsOpened) {
  // Each argument gets a fresh directory and library: 257 is above 255, -1 is below 1, and "1O"
  // ends in the letter O rather than a zero.
  for (const std::string argument : {"/C257", "/C-1", "/C1O"}) {
    TempDir dir;
    dir.Write("lib.lif", AsText(LibraryLifBytes()));
    SimulatedLibrary library(dir, {});
    ASSERT_TRUE(library.ready()) << library.Output();
    const ProcessResult result =
        RunDownloadOn(library, dir, {argument, "/Flib.lif", "/M", "/O"}, 30s, "\n");
    library.StopAndReport();
    EXPECT_EQ(result.exitCode, 1) << argument;
    // substr(2) drops "/C", so "/C1O" expects the message to quote '1O'.
    EXPECT_TRUE(result.output.ends_with("Error: The port number '" + argument.substr(2) +
                                        "' with the 'C' option is not a port: give a decimal "
                                        "number from 1 to 255.\n"
                                        "Press Enter/Return Key to Exit Program\n"))
        << result.output;
    EXPECT_EQ(library.Transcript().find(kHostOpened), std::string::npos) << argument;
    // The log file of '/O' is not created either, because the refusal comes first.
    EXPECT_FALSE(std::filesystem::exists(dir / "DL_ApplOutput.txt")) << argument;
  }
}

// The dots of a version do not cut the LIF name short: the whole name appears in the command line
// and the run completes.
TEST(LifName, WithAVersionInItIsALifName) {
  TempDir dir;
  dir.Write("K100_5.03.0012.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/FK100_5.03.0012.lif", "/M"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;
  EXPECT_TRUE(run.download.output.ends_with(
      "COMMAND: Application Download[K100_5.03.0012.lif] -> Board 'M'\r\n\r\n"
      "Issuing Run command.\n"))
      << run.download.output;
}

// --- 5. Records tell only what happened -------------------------------------------------------

TEST(InterruptedRun, RecordsNoStallRestartOrPauseAfterTheStopAndSaysTheBoardWasInterrupted) {
  TempDir dir;
  // A 64 KiB image keeps the download going long after the interrupt point below.
  const std::vector<std::uint8_t> image = SizedImage('S', 64 * 1024, "6.00.0003", 5);
  dir.Write("sled.img", AsText(image));
  SimulatedLibrary library(dir, {"throttle on"});
  ASSERT_TRUE(library.ready()) << library.Output();
  ProcessOptions options;
  options.args = {"/S1sled.img", "/G512", "/O"};
  options.env = {{"DOWNLOAD_COM1", library.link()}, {"DOWNLOAD_TRACE", dir / "trace.txt"}};
  options.workingDirectory = dir.path();
  BackgroundProcess download(DownloadBinary(), options);
  // Waits until the block at offset 0x400 of 0x200 bytes is announced, so SIGINT arrives with part
  // of the image written.
  ASSERT_TRUE(download.WaitForOutput("Send Bytes 00000400 00000200...", 60s)) << download.Output();
  download.Signal(SIGINT);
  // 130 is 128 plus SIGINT's 2, the usual exit status of a run ended by that signal.
  ASSERT_EQ(download.Wait(20s), 130) << download.Output();
  const std::string report = library.StopAndReport();

  const std::string output = download.Output();
  EXPECT_NE(output.find("Update Board S1 interrupted.\nInterrupted by Ctrl-C (SIGINT) while "
                        "board 'S1' was being written"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("failed."), std::string::npos) << output;
  // No closing commands are sent after an interrupt, unlike after a board failure.
  EXPECT_EQ(ReportLine(report, "library closing-commands"), "library closing-commands none");

  const std::vector<TraceRecord> records = ParseTrace(dir.Read("trace.txt"));
  // This finds the first "stop" record; every record after it must come from the shutdown.
  const auto stop = std::find_if(records.begin(), records.end(),
                                 [](const TraceRecord& r) { return r.kind == "stop"; });
  ASSERT_NE(stop, records.end());
  for (auto it = stop + 1; it != records.end(); ++it) {
    EXPECT_FALSE(it->kind.starts_with("download-")) << it->line;
    EXPECT_NE(it->kind, "sleep") << it->line;
    EXPECT_NE(it->kind, "tx") << it->line;
    // The read the stop ended says how long it lasted, not the port's minute.
    if (it->kind == "rx-none") {
      EXPECT_TRUE(it->values.contains("timeout")) << it->line;
    }
  }
  // The stop plus at least three records keeps the indices below inside the vector.
  ASSERT_GE(records.end() - stop, 4);
  // The board's end is the third record from last and the exit is the last; substr(14) drops the
  // first 14 characters of the line.
  EXPECT_EQ(records[records.size() - 3].line.substr(14), "board-end board=S1 result=interrupted");
  EXPECT_EQ(records.back().line.substr(14), "exit code=130");
}

// A file name in a message is the directory, '/', and the name; an absolute name as it is.
TEST(FileNames, AreShownWithTheDirectoryTheyAreRelativeTo) {
  TempDir dir;
  std::filesystem::create_directory(dir / "work");
  std::filesystem::create_directory(dir / "work/DL_ApplOutput.txt");  // no log can go there
  // The expected names keep any "..": "../lib.lif" run from work is shown as work + "/../lib.lif".
  const std::string work = Canonical(dir) + "/work";
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  // A relative name with "..", an absolute name shown as given, and a name inside a missing
  // subdirectory; each file is missing, so opening it fails with errno 2.
  for (const Case& c : {Case{{"/F", "../lib.lif"}, work + "/../lib.lif"},
                        Case{{"/F" + Canonical(dir) + "/none.lif"}, Canonical(dir) + "/none.lif"},
                        Case{{"/S1sub/sled.img"}, work + "/sub/sled.img"}}) {
    ProcessOptions options;
    options.args = c.args;
    // A port path that does not exist; each case must fail on its file, so the port is never used.
    options.env = {{"DOWNLOAD_COM1", dir / "no-such-port"}};
    options.workingDirectory = dir / "work";
    options.timeout = 10s;
    const ProcessResult result = RunProcess(DownloadBinary(), options);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(result.output.ends_with("Error opening (" + c.shown +
                                        "), Error: 2\nNo such file or directory\n"))
        << result.output;
  }

  // lib.lif now exists, so the run gets past its files to the log, which cannot be created because
  // a directory under work has the log's name.
  ProcessOptions options;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  options.args = {"/O", "/F", "../lib.lif", "/M"};
  options.env = {{"DOWNLOAD_COM1", dir / "no-such-port"}};
  options.workingDirectory = dir / "work";
  options.timeout = 10s;
  const ProcessResult result = RunProcess(DownloadBinary(), options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  EXPECT_NE(result.output.find("Cannot create download output file (" + work +
                               "/DL_ApplOutput.txt).\n"
                               "Could not create output file, check permissions.\n"),
            std::string::npos)
      << result.output;
}

}  // namespace
}  // namespace dl::test
