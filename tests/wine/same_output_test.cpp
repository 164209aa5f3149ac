// download.exe under Wine and download on Linux, the same runs side by side: each against a fresh
// simulated library with the same scenario, from a directory of its own with the same files. The
// two must print the same text, write the same log file and leave the boards holding the same
// things. What differs by design is left out of the comparison: the platform line (each system
// names itself), the system's error texts, the device a port number names, the directory (and the
// separator after it), the advice for a port that is not there (Windows names the Device
// Manager), and the priority line (whether the system grants real-time priority depends on the
// user's rights).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

#include "support/library_images.h"
#include "support/process.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

struct RunCase {
  std::string name;
  std::vector<std::string> args;
  bool library = false;     // the simulated library serves COM1
  std::string mustContain;  // what shows, in the Linux run, that the case does what it is for
  bool compareLog = false;  // both runs write the log file, and the same bytes to it
  std::string logMustContain;
};

void PrintTo(const RunCase& c, std::ostream* out) {
  *out << c.name;
}

struct Outcome {
  ProcessResult result;
  std::optional<std::string> log;  // the log file, when the run made one
  std::string report;              // what the simulated library's boards hold afterwards
  std::string directory;           // the run's directory as the program names it
  std::string missingDevice;       // the device port 99 names
};

std::string Text(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

void RunOnce(bool windows, const RunCase& c, Outcome& outcome) {
  TempDir dir;
  dir.Write("lib.lif", Text(LibraryLifBytes()));
  dir.Write("sled.img", Text(ApplicationImage('S', "5.03.0012", 0xFFFF, 3)));
  dir.Write("lib.txt", "not a LIF");

  std::optional<BackgroundProcess> libsim;
  if (c.library) {
    const std::string link = windows ? WineCom1Link() : dir / "com1";
    ProcessOptions options;
    options.args = {"--link", link, "--report", dir / "report.txt"};
    libsim.emplace(LibsimBinary(), options);
    ASSERT_TRUE(libsim->WaitForPath(link, 10s)) << libsim->Output();
  }

  ProcessOptions options;
  std::string program;
  if (windows) {
    options = UnderWine(WindowsProgram("download"), c.args);
    program = WineLauncher();
    outcome.directory = WindowsPathOf(dir.path());
    outcome.missingDevice = "\\\\.\\COM99";
  } else {
    options.args = c.args;
    outcome.missingDevice = dir / "no-such-serial-port";
    options.env = {{"DOWNLOAD_COM1", dir / "com1"}, {"DOWNLOAD_COM99", outcome.missingDevice}};
    program = DownloadBinary();
    outcome.directory = std::filesystem::canonical(dir.path()).string();
  }
  options.workingDirectory = dir.path();
  options.timeout = 90s;
  outcome.result = RunProcess(program, options);
  ASSERT_FALSE(outcome.result.timedOut) << outcome.result.output;

  if (libsim) {
    EXPECT_EQ(libsim->Stop(), 0) << libsim->Output();
    outcome.report = dir.Read("report.txt");
  }
  if (std::filesystem::exists(dir / "DL_ApplOutput.txt"))
    outcome.log = dir.Read("DL_ApplOutput.txt");
}

// The bytes the program wrote, from what a Windows console or file received: the C runtime's
// text mode made CR LF of every "\n".
std::string UndoTextMode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

bool HasBareLineFeed(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return true;
  }
  return false;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// The output with what differs by design put in words of its own.
std::string Comparable(const std::string& output, const Outcome& outcome) {
  static const std::regex platformLine(R"(^(.* )?version \d+\.\d+ .*\(Build \d+\)$)");
  static const std::regex priorityLine(R"(^Cannot set priority class: 0x[0-9a-f]{8}$)");
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = output.find('\n'); end != std::string::npos;
       end = output.find('\n', start)) {
    lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  std::string out;
  bool platformSeen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (!platformSeen && std::regex_match(line, platformLine)) {
      platformSeen = true;
      out += "<platform line>\n";
      continue;
    }
    if (std::regex_match(line, priorityLine)) continue;
    ReplaceAll(line, outcome.missingDevice, "<port 99>");  // first: it may lie in the directory
    ReplaceAll(line, outcome.directory, "<directory>");
    // Each system joins a directory and a name with its own separator.
    ReplaceAll(line, "<directory>\\", "<directory>/");
    out += line + "\n";
    if ((line.starts_with("Error opening port: ") || line.starts_with("Error opening (")) &&
        i + 1 < lines.size()) {
      // Without a line end of its own, which would leave a CR before ours and an empty line.
      const bool ownLineEnd = lines[i + 1].ends_with('\r');
      out +=
          ownLineEnd ? "<system error text with a line end of its own>\n" : "<system error text>\n";
      ++i;
      // Windows points at the Device Manager for a port that is not there.
      if (line.starts_with("Error opening port: ") && i + 1 < lines.size() &&
          lines[i + 1].starts_with("This computer has no COM"))
        ++i;
    }
  }
  out += output.substr(start);
  return out;
}

class SameOutput : public ::testing::TestWithParam<RunCase> {};

TEST_P(SameOutput, OnWindowsAsOnLinux) {
  const RunCase& c = GetParam();
  Outcome linux;
  Outcome windows;
  ASSERT_NO_FATAL_FAILURE(RunOnce(false, c, linux));
  ASSERT_NO_FATAL_FAILURE(RunOnce(true, c, windows));

  EXPECT_NE(linux.result.output.find(c.mustContain), std::string::npos) << linux.result.output;
  EXPECT_EQ(windows.result.exitCode, linux.result.exitCode) << windows.result.output;
  EXPECT_FALSE(HasBareLineFeed(windows.result.output)) << windows.result.output;
  EXPECT_EQ(Comparable(UndoTextMode(windows.result.output), windows),
            Comparable(linux.result.output, linux));
  EXPECT_EQ(windows.report, linux.report);
  if (c.compareLog) {
    ASSERT_TRUE(linux.log.has_value());
    ASSERT_TRUE(windows.log.has_value());
    EXPECT_EQ(*windows.log, *linux.log);
    EXPECT_NE(linux.log->find(c.logMustContain), std::string::npos) << *linux.log;
  } else {
    EXPECT_EQ(windows.log.has_value(), linux.log.has_value());
  }
}

// Runs against the library compare the boards too; the others end before the port is opened, or
// on a port that does not exist.
const RunCase kCases[] = {
    // name, arguments, library, the Linux output shows, log compared, the Linux log shows
    {"DefaultRunWithLifAndLog",
     {"/F", "lib.lif", "/O"},
     true,
     "All Commands Complete",
     true,
     "COMMAND: Application Download[lib.lif] -> Board 'S6'\r\n"},
    {"OwnImageFile",
     {"/S1sled.img"},
     true,
     "COMMAND: Application Download[sled.img] -> Board 'S1'\n",
     false,
     ""},
    {"LifThatCannotBeRead", {"/F", "none.lif", "/O"}, true, "Error opening (", true, ""},
    // The log file, new and held for this run alone, is the image the run would read: the files
    // are told the same by the system's identity of each, also while one is held.
    {"LogFileIsTheImage",
     {"/S1DL_ApplOutput.txt", "/O"},
     true,
     "is the image file DL_ApplOutput.txt that this run reads",
     true,
     ""},
    {"PortThatDoesNotExist", {"/C99", "/F", "lib.lif"}, false, "Error opening port: ", false, ""},
    {"UsageRequest", {"/?"}, false, "Press Enter/Return Key to Exit Program\n", false, ""},
    {"NoArguments", {}, false, "Error: No filename specifier provided.\n", false, ""},
    {"BlockSizeNotDecimal", {"/G", "0x200"}, false, "Invalid block size value 0x200.", false, ""},
    {"UnknownOption", {"/Z"}, false, "Error: Argument '/Z' not recognized\n", false, ""},
    {"PortOptionWithoutNumber",
     {"/C", "/F", "lib.lif"},
     false,
     "Communication port option requires a port number specifier.",
     false,
     ""},
    {"NotALifName", {"/F", "lib.txt"}, false, "You must enter an LIF file", false, ""},
    {"SecondLogOptionRefused",
     {"/o", "/O", "/Z"},
     false,
     "Cannot create download output file (",
     true,
     ""},
};

INSTANTIATE_TEST_SUITE_P(Runs, SameOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace dl::test
