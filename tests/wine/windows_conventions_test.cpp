// download.exe, libinfo.exe and liftool.exe under Wine, as a Windows operator meets them: a file
// that another program holds open, a file name outside the ANSI code page and a path longer than
// MAX_PATH, messages a Windows user can act on, the command printed after an interruption typed
// into the Command Prompt, /?, and the version resource and manifest of each program.
//
// Standard output is a pipe here, so what is shown is the UTF-8 path of the console writer; Wine
// cannot show a console window's UTF-16 path, which the Win32 rules' tests cover. Wine takes the
// command line and the names of its files in the Linux locale's character set: the runs here are
// in C.UTF-8.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>

#include "integration/library_files.h"
#include "support/library_images.h"
#include "support/library_session.h"
#include "support/line_ends.h"
#include "support/process.h"
#include "wine/wine_run.h"

#ifndef DL_PROJECT_VERSION
#error "DL_PROJECT_VERSION must give the version of project()"
#endif

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// The Wine options for `program` (download, libinfo, liftool, wine_probe) run in `dir`.
ProcessOptions InDirectory(const TempDir& dir, const std::string& program,
                           std::vector<std::string> args) {
  ProcessOptions options = UnderWine(WindowsProgram(program), std::move(args));
  options.env.emplace_back("LC_ALL", "C.UTF-8");
  options.workingDirectory = dir.path();
  options.timeout = 60s;
  return options;
}

ProcessResult RunIn(const TempDir& dir, const std::string& program, std::vector<std::string> args,
                    std::vector<std::pair<std::string, std::string>> env = {}) {
  ProcessOptions options = InDirectory(dir, program, std::move(args));
  options.env.insert(options.env.end(), env.begin(), env.end());
  return RunProcess(WineLauncher(), options);
}

// wine_probe.exe holding `file` in `dir` open, as a viewer (reader) or an editor (writer) would,
// until it goes.
class HeldFile {
 public:
  HeldFile(const TempDir& dir, const std::string& file, const std::string& as)
      : holder_(WineLauncher(), InDirectory(dir, "wine_probe", {"hold", file, as})) {
    held_ = holder_.WaitForOutput("holding", 60s);
  }
  bool held() const { return held_; }
  std::string Output() { return holder_.Output(); }

 private:
  BackgroundProcess holder_;
  bool held_ = false;
};

std::string LifText() {
  return AsText(LibraryLifBytes());
}

// The files of a run are read before its port is opened; port 99 is none of Wine's, so a run that
// gets to open it has read them.
const std::string kPortNotThere = "Error opening port: \\\\.\\COM99\r\n";

TEST(WineSharing, AFileThatAViewerHoldsOpenIsReadAndTheLogWritten) {
  TempDir dir;
  dir.Write("lib.lif", LifText());
  dir.Write("DL_ApplOutput.txt", "the last run's log\r\n");
  HeldFile lif(dir, "lib.lif", "reader");
  ASSERT_TRUE(lif.held()) << lif.Output();
  HeldFile log(dir, "DL_ApplOutput.txt", "reader");
  ASSERT_TRUE(log.held()) << log.Output();

  const ProcessResult download = RunIn(dir, "download", {"/C99", "/F", "lib.lif", "/O"});
  EXPECT_EQ(download.exitCode, 1) << download.output;
  EXPECT_NE(download.output.find(kPortNotThere), std::string::npos) << download.output;
  EXPECT_EQ(download.output.find("Error opening ("), std::string::npos) << download.output;
  EXPECT_EQ(download.output.find("Cannot create download output file"), std::string::npos)
      << download.output;
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), "") << "emptied for this run";

  const ProcessResult liftool = RunIn(dir, "liftool", {"list", "lib.lif"});
  EXPECT_EQ(liftool.exitCode, 0) << liftool.output;

  const ProcessResult libinfo = RunIn(dir, "libinfo", {"--com", "99", "--lif", "lib.lif"});
  EXPECT_EQ(libinfo.output.find("cannot read the LIF file"), std::string::npos) << libinfo.output;
  EXPECT_NE(libinfo.output.find("COM99"), std::string::npos) << libinfo.output;
}

TEST(WineSharing, AFileThatAnotherProgramWritesIsRefusedWithTheSystemsTextOnItsOwnLine) {
  TempDir dir;
  dir.Write("lib.lif", LifText());
  HeldFile lif(dir, "lib.lif", "writer");
  ASSERT_TRUE(lif.held()) << lif.Output();

  const ProcessResult download = RunIn(dir, "download", {"/C99", "/F", "lib.lif"});
  EXPECT_EQ(download.exitCode, 1) << download.output;
  // The system's text without a line end of its own: no empty line after it.
  EXPECT_TRUE(download.output.ends_with("Error opening (" + WindowsPathOf(dir.path()) +
                                        "\\lib.lif), Error: 32\r\nSharing violation.\r\n"))
      << download.output;

  const ProcessResult liftool = RunIn(dir, "liftool", {"list", "lib.lif"});
  EXPECT_EQ(liftool.exitCode, 1) << liftool.output;
  EXPECT_EQ(liftool.output, "Error: Cannot read LIF file (lib.lif): Sharing violation.\r\n");

  // The log file too: nobody writes it beside the run.
  dir.Write("DL_ApplOutput.txt", "");
  HeldFile log(dir, "DL_ApplOutput.txt", "writer");
  ASSERT_TRUE(log.held()) << log.Output();
  // A log file that is there already is emptied once the whole command line has been read.
  const ProcessResult logged = RunIn(dir, "download", {"/O", "/C99"});
  EXPECT_NE(logged.output.find("Cannot create download output file (" + WindowsPathOf(dir.path()) +
                               "\\DL_ApplOutput.txt).\r\n"),
            std::string::npos)
      << logged.output;
}

// "библиотека.lif", "нет.lif", "трасса.txt": names no Western ANSI code page holds.
const std::string kLibraryName =
    "\xD0\xB1\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0.lif";
const std::string kMissingName = "\xD0\xBD\xD0\xB5\xD1\x82.lif";
const std::string kTraceName = "\xD1\x82\xD1\x80\xD0\xB0\xD1\x81\xD1\x81\xD0\xB0.txt";

TEST(WineNames, ACyrillicFileNameReachesItsFileAndIsPrintedWhole) {
  TempDir dir;
  dir.Write(kLibraryName, LifText());

  const ProcessResult found =
      RunIn(dir, "download", {"/C99", "/F", kLibraryName, "/M"}, {{"DOWNLOAD_TRACE", kTraceName}});
  EXPECT_EQ(found.exitCode, 1) << found.output;
  EXPECT_NE(found.output.find(kPortNotThere), std::string::npos) << found.output;
  EXPECT_EQ(found.output.find("Error opening ("), std::string::npos) << found.output;
  // The trace's name came from the environment, in UTF-16 too.
  ASSERT_TRUE(std::filesystem::exists(dir / kTraceName)) << found.output;
  EXPECT_TRUE(dir.Read(kTraceName).starts_with("# download wire trace"));

  const ProcessResult missing = RunIn(dir, "download", {"/C99", "/F", kMissingName, "/M"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("Error opening (" + WindowsPathOf(dir.path()) + "\\" +
                                kMissingName + "), Error: 2\r\n"),
            std::string::npos)
      << missing.output;

  const ProcessResult listed = RunIn(dir, "liftool", {"list", kLibraryName});
  EXPECT_EQ(listed.exitCode, 0) << listed.output;
  // liftool finds an image beside its manifest, all of them named so ("папка\образ.bin").
  const std::string folder = "\xD0\xBF\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";
  const std::string image = "\xD0\xBE\xD0\xB1\xD1\x80\xD0\xB0\xD0\xB7.bin";
  std::filesystem::create_directory(dir / folder);
  dir.Write(folder + "/" + image, AsText(ApplicationImage('M', "5.03.0012")));
  dir.Write(folder + "/manifest.txt", "library K100\nversion 0x00010200\nentry main file=" + image +
                                          " flash=0x10000 revision=5.3.12 date=2003-05-14\n"
                                          "entry identity values=0xF1FF\n");
  const ProcessResult made =
      RunIn(dir, "liftool", {"make", folder + "\\" + kLibraryName, folder + "\\manifest.txt"});
  EXPECT_EQ(made.exitCode, 0) << made.output;
  EXPECT_TRUE(std::filesystem::exists(dir / (folder + "/" + kLibraryName))) << made.output;
  const ProcessResult surveyed = RunIn(dir, "libinfo", {"--com", "99", "--lif", kLibraryName});
  EXPECT_EQ(surveyed.output.find("cannot read the LIF file"), std::string::npos) << surveyed.output;
}

TEST(WineNames, APathLongerThanMaxPathIsReached) {
  TempDir dir;
  const std::string part(120, 'd');
  std::filesystem::create_directories(dir / (part + "/" + part + "/" + part));
  const std::string linuxName = part + "/" + part + "/" + part + "/lib.lif";
  dir.Write(linuxName, LifText());
  const std::string name = part + "\\" + part + "\\" + part + "\\lib.lif";
  ASSERT_GT(WindowsPathOf(dir.path()).size() + 1 + name.size(), 260u);

  const ProcessResult download = RunIn(dir, "download", {"/C99", "/F", name, "/M"});
  EXPECT_NE(download.output.find(kPortNotThere), std::string::npos) << download.output;
  const ProcessResult listed = RunIn(dir, "liftool", {"list", name});
  EXPECT_EQ(listed.exitCode, 0) << listed.output;
}

TEST(WineMessages, AFolderWhereAFileIsExpectedIsCalledAFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "images.lif");
  const ProcessResult result = RunIn(dir, "download", {"/F", "images.lif", "/M"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.output.ends_with("Error opening (" + WindowsPathOf(dir.path()) +
                                      "\\images.lif)\r\nA folder, not a file.\r\n"))
      << result.output;
}

TEST(WineMessages, APortThatIsNotThereSendsTheOperatorToTheDeviceManager) {
  TempDir dir;
  dir.Write("lib.lif", LifText());
  const ProcessResult result = RunIn(dir, "download", {"/C7", "/F", "lib.lif"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_TRUE(result.output.ends_with(
      "Error opening port: \\\\.\\COM7\r\nFile not found.\r\n"
      "This computer has no COM7: the Device Manager (devmgmt.msc) lists its ports under Ports "
      "(COM & LPT).\r\n"))
      << result.output;
}

// The advice after an interrupted download names a file in a folder "R&D": typed into the Command
// Prompt as printed (here from a batch file, which reads a line as the prompt does), it writes
// the board again.
TEST(WineQuotedAdvice, TheCommandAfterAnInterruptionRunsAsPrintedInTheCommandPrompt) {
  TempDir dir;
  std::filesystem::create_directory(dir / "R&D");
  dir.Write("R&D/sled.img", AsText(SizedImage('S', 64 * 1024, "6.00.0003", 7)));
  ProcessOptions libsimOptions;
  libsimOptions.args = {"--link",      WineCom1Link(), "--set",
                        "throttle on", "--report",     dir / "report.txt"};
  BackgroundProcess libsim(LibsimBinary(), libsimOptions);
  ASSERT_TRUE(libsim.WaitForPath(WineCom1Link(), 10s)) << libsim.Output();

  BackgroundProcess download(WineLauncher(),
                             InDirectory(dir, "download", {"/S1R&D\\sled.img", "/G512"}));
  ASSERT_TRUE(download.WaitForOutput("Send Bytes 00000400 00000200...", 90s)) << download.Output();
  download.Signal(SIGINT);
  ASSERT_EQ(download.Wait(30s), 130) << download.Output();
  const std::string command = "download /G512 \"/S1R&D\\sled.img\"";
  ASSERT_NE(download.Output().find("Write it again without that question: " + command + "\r\n"),
            std::string::npos)
      << download.Output();

  dir.Write("again.cmd", "@echo off\r\nset PATH=" + WindowsPathOf(DL_WINDOWS_BUILD_DIR) +
                             ";%PATH%\r\n" + command + "\r\nexit /b %errorlevel%\r\n");
  ProcessOptions again = UnderWine("cmd", {"/c", "again.cmd"});
  again.env.emplace_back("LC_ALL", "C.UTF-8");
  again.workingDirectory = dir.path();
  again.timeout = 240s;
  const ProcessResult rerun = RunProcess(WineLauncher(), again);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.output;
  EXPECT_NE(rerun.output.find("COMMAND: Application Download[R&D\\sled.img] -> Board 'S1'\r\n"),
            std::string::npos)
      << rerun.output;

  // The interrupted download, then the whole image again.
  EXPECT_EQ(libsim.Stop(), 0) << libsim.Output();
  static const std::regex written(
      "board S1 download DL at 0x00004000 bytes [0-9]+ [^\n]* interrupted\n"
      "board S1 download DL at 0x00004000 bytes 65536 [^\n]* complete\n");
  EXPECT_TRUE(std::regex_search(dir.Read("report.txt"), written)) << dir.Read("report.txt");
}

// /? shows the usage text and ends with 0, as -h and --help do.
TEST(WineHelp, DownloadExeAnswersSlashQuestionMark) {
  TempDir dir;
  for (const std::string option : {"/?", "-h", "/H"}) {
    const ProcessResult result = RunIn(dir, "download", {option});
    EXPECT_EQ(result.exitCode, 0) << option << "\n" << result.output;
    EXPECT_NE(result.output.find("Usage:\r\ndownload /[Option1] /[Option2]... /[OptionN]\r\n"),
              std::string::npos)
        << option << "\n"
        << result.output;
  }
}

// These two pass once libinfo and liftool take /? on Windows (their own branches).
TEST(WineHelpAwaitingMerge, LibinfoExeAnswersSlashQuestionMark) {
  TempDir dir;
  for (const std::string option : {"/?", "-h", "--help"}) {
    const ProcessResult result = RunIn(dir, "libinfo", {option});
    EXPECT_EQ(result.exitCode, 0) << option << "\n" << result.output;
    EXPECT_TRUE(result.output.starts_with("Usage: libinfo ")) << option << "\n" << result.output;
  }
}

TEST(WineHelpAwaitingMerge, LiftoolExeAnswersSlashQuestionMark) {
  TempDir dir;
  for (const std::string option : {"/?", "-h", "--help"}) {
    const ProcessResult result = RunIn(dir, "liftool", {option});
    EXPECT_EQ(result.exitCode, 0) << option << "\n" << result.output;
    EXPECT_TRUE(result.output.starts_with("Usage: liftool ")) << option << "\n" << result.output;
  }
}

// What the Details tab of a program's Properties shows, and what its manifest declares.
TEST(WineResources, EachProgramCarriesItsVersionAndAManifest) {
  TempDir dir;
  const std::string version = DL_PROJECT_VERSION;
  std::string numbers = version;
  for (std::size_t dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots)
    numbers += ".0";
  for (const std::string program : {"download", "libinfo", "liftool"}) {
    const std::string exe =
        WindowsPathOf(std::filesystem::path(WindowsProgram(program)).parent_path()) + "\\" +
        program + ".exe";
    const ProcessResult resources = RunIn(dir, "wine_probe", {"version", exe});
    ASSERT_EQ(resources.exitCode, 0) << program << "\n" << resources.output;
    for (const std::string& line :
         {"fixed=" + numbers, "fixed-product=" + numbers, "FileVersion=" + version,
          "ProductVersion=" + version, std::string("ProductName=download"),
          "InternalName=" + program, "OriginalFilename=" + program + ".exe"})
      EXPECT_NE(resources.output.find(line + "\n"), std::string::npos)
          << program << ": " << line << "\n"
          << resources.output;

    const ProcessResult manifest = RunIn(dir, "wine_probe", {"manifest", exe});
    ASSERT_EQ(manifest.exitCode, 0) << program << "\n" << manifest.output;
    for (const std::string entry :
         {"<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>",  // Windows 7
          "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",  // Windows 10 and 11
          "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"})
      EXPECT_NE(manifest.output.find(entry), std::string::npos) << program << ": " << entry << "\n"
                                                                << manifest.output;
  }
}

// The prefix is set to Windows 10. A program without a manifest is told 6.2 (Windows 8), as
// Windows itself does; download.exe is told what runs, and names no service pack it does not have.
TEST(WineResources, ThePlatformLineNamesTheWindowsItRunsOn) {
  TempDir dir;
  const ProcessResult told = RunIn(dir, "wine_probe", {"os-version"});
  EXPECT_EQ(told.output, "6.2\n");
  const ProcessResult usage = RunIn(dir, "download", {"/?"});
  static const std::regex platformLine(R"((^|\n)version 10\.0 \(Build \d+\)\r\n)");
  EXPECT_TRUE(std::regex_search(usage.output, platformLine)) << usage.output;
}

}  // namespace
}  // namespace dl::test
