// The built download stopped by a signal in the middle of a paced download against libsim on a
// pseudo-terminal: the exit code, the port's settings before and after compared field by field,
// the console and the log, and what the board holds; and a run whose console output goes into a
// pipe that is closed early, which must still complete its board.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/line_ends.h"
#include "support/pty.h"
#include "support/trace_records.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// 64 KiB at 38400 bit/s: about 17 s of download, so a signal after the first blocks lands in it.
constexpr std::uint32_t kImageBytes = 64 * 1024;

const std::string kNothingMoreSent =
    "Nothing more was sent to the library, nor \"SS 0\" and the Run command if they had not gone "
    "yet. Run download again to carry out what is left.\n";

// A terminal program's settings, as far as a pseudo-terminal keeps them: 9600 bit/s, line editing,
// signals, XON/XOFF, CR to NL, output processing. Not echo: what libsim still sends after the
// program has put these back would come back to it as commands.
void SetTerminalProgramSettings(int fd) {
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  t.c_iflag |= IXON | ICRNL;
  t.c_oflag |= OPOST;
  t.c_lflag |= ICANON | ISIG;
  cfsetospeed(&t, B9600);
  cfsetispeed(&t, B9600);
  ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
}

void ExpectSameSettings(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i)
    EXPECT_EQ(after.c_cc[i], before.c_cc[i]) << "c_cc[" << i << "]";
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

ProcessOptions DownloadOptions(const TempDir& dir, const SimulatedLibrary& library,
                               std::vector<std::string> args) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = {{"DOWNLOAD_COM1", library.link()}};
  options.workingDirectory = dir.path();
  return options;
}

// What the trace shows of the stop: the read in progress ended for it (cut short, not after the
// port's minute), and from then on nothing was written and nothing waited for, up to the exit.
void ExpectEndedAtTheStop(const std::vector<TraceRecord>& records, int exitCode) {
  const auto stop = std::find_if(records.begin(), records.end(),
                                 [](const TraceRecord& r) { return r.kind == "stop"; });
  ASSERT_NE(stop, records.end());
  bool readEnded = false;
  for (auto it = stop + 1; it != records.end(); ++it) {
    EXPECT_NE(it->kind, "tx") << it->line;
    EXPECT_NE(it->kind, "tx-data") << it->line;
    EXPECT_NE(it->kind, "sleep") << it->line;
    if (it->kind == "rx-none") {
      EXPECT_TRUE(it->values.contains("timeout")) << it->line;
    }
    if (it->kind == "read-timeout") {
      EXPECT_EQ(it->values.at("reason"), "stop") << it->line;
      readEnded = true;
    }
  }
  EXPECT_TRUE(readEnded);
  EXPECT_EQ(records.back().line.substr(14), "exit code=" + std::to_string(exitCode));
}

struct SignalCase {
  const char* name;
  int signal;
  int exitCode;
  const char* cause;
  int repeat;  // how many times it is sent, one right after the other
};

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << c.name;
}

class SignalDuringADownload : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringADownload, EndsWithTheSignalsCodeAndLeavesThePortAsItFoundIt) {
  const SignalCase& c = GetParam();
  TempDir dir;
  const std::vector<std::uint8_t> image = SizedImage('S', kImageBytes, "6.00.0003", 7);
  dir.Write("sled.img", AsText(image));
  SimulatedLibrary library(dir, {"throttle on"});
  ASSERT_TRUE(library.ready()) << library.Output();

  // The line as a terminal program left it; we hold it open to read it back afterwards.
  Fd line(open(library.link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(line.get(), 0) << std::strerror(errno);
  ASSERT_NO_FATAL_FAILURE(SetTerminalProgramSettings(line.get()));
  termios before{};
  ASSERT_EQ(tcgetattr(line.get(), &before), 0);

  ProcessOptions options = DownloadOptions(dir, library, {"/S1sled.img", "/G512", "/O"});
  options.env.emplace_back("DOWNLOAD_TRACE", dir / "trace.txt");
  BackgroundProcess download(DownloadBinary(), options);
  ASSERT_TRUE(download.WaitForOutput("Send Bytes 00000400 00000200...", 60s)) << download.Output();
  for (int i = 0; i < c.repeat; ++i)
    download.Signal(c.signal);
  // The test's own bound on a run that would not end; the trace below shows that it ended at once.
  EXPECT_EQ(download.Wait(20s), c.exitCode) << download.Output();
  ExpectEndedAtTheStop(ParseTrace(dir.Read("trace.txt")), c.exitCode);

  const std::string account =
      std::string("Interrupted by ") + c.cause +
      " while board 'S1' was being written: its download did not finish.\n"
      "Board 'S1' may hold part of the new image, whose version text may already read as "
      "current: a run that asks the board's version first could skip it.\n"
      "Write it again without that question: download /G512 /S1sled.img\n" +
      kNothingMoreSent;
  const std::string output = download.Output();
  EXPECT_TRUE(output.ends_with(account)) << output;
  EXPECT_EQ(output.find("Press Enter"), std::string::npos);
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), WithCrLf(account));

  // The port: every setting as it was, and no longer held for this program alone.
  termios after{};
  ASSERT_EQ(tcgetattr(line.get(), &after), 0);
  ExpectSameSettings(before, after);
  int exclusive = -1;
  ASSERT_EQ(ioctl(line.get(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);

  // The library: part of the image, no closing commands.
  const std::string report = library.StopAndReport();
  const std::string commands = ReportLine(report, "library commands");
  EXPECT_EQ(commands.find("SS="), std::string::npos) << commands;
  EXPECT_EQ(commands.find("RU="), std::string::npos) << commands;
  const std::string downloadLine = ReportLine(report, "board S1 download DL");
  EXPECT_FALSE(downloadLine.empty()) << report;
  EXPECT_FALSE(downloadLine.ends_with(" complete")) << downloadLine;
  const std::string written = ReportLine(report, "board S1 written");
  EXPECT_TRUE(written.starts_with("board S1 written 0x00004000-")) << written;
  EXPECT_NE(written, "board S1 written 0x00004000-" + Hex8(0x4000 + kImageBytes - 1));
  EXPECT_NE(report.find("library malformed 0\n"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SignalDuringADownload,
    testing::Values(SignalCase{"Interrupt", SIGINT, 130, "Ctrl-C (SIGINT)", 1},
                    SignalCase{"Terminate", SIGTERM, 143, "SIGTERM", 1},
                    SignalCase{"HangUp", SIGHUP, 129, "SIGHUP (the terminal was closed)", 1},
                    SignalCase{"InterruptTwice", SIGINT, 130, "Ctrl-C (SIGINT)", 2}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// A pipe into a program that reads three lines and quits: the console can no longer be written
// to, and the board is written whole all the same.
TEST(ConsoleIntoAPipe, ThatClosesEarlyDoesNotStopTheRun) {
  TempDir dir;
  const std::vector<std::uint8_t> image = SizedImage('S', kImageBytes, "6.00.0003", 9);
  dir.Write("sled.img", AsText(image));
  SimulatedLibrary library(dir, {});
  ASSERT_TRUE(library.ready()) << library.Output();

  ProcessOptions options = DownloadOptions(dir, library, {});
  options.args = {"-c", "'" + DownloadBinary() +
                            "' /S1sled.img /O | head -n 3; echo \"${PIPESTATUS[0]}\" > status"};
  options.timeout = 60s;
  const ProcessResult shell = RunProcess("/bin/bash", options);
  ASSERT_EQ(shell.exitCode, 0) << shell.output;
  EXPECT_EQ(shell.output,
            "\nOMT 4712 LUN-1 OMT LTO Application Serial Download Utility\n"
            "PN: 52-1180-03, Version 1.53.0001  (Windows NT 4.0 / Windows 2000)\n");
  EXPECT_EQ(dir.Read("status"), "0\n");
  const std::string command = "COMMAND: Application Download[sled.img] -> Board 'S1'";
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"),
            "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n\r\n" +
                command + "\r\n\r\n");

  const std::string report = library.StopAndReport();
  EXPECT_TRUE(ReportLine(report, "board S1 download DL").ends_with(" complete")) << report;
  EXPECT_NE(report.find("board S1 application personality 0xf0ff version \"6.00.0003\"\n"),
            std::string::npos)
      << report;
  // The run went on to its end: the closing commands were sent.
  const std::string commands = ReportLine(report, "library commands");
  EXPECT_NE(commands.find("SS=1"), std::string::npos) << commands;
  EXPECT_NE(commands.find("RU=1"), std::string::npos) << commands;
}

}  // namespace
}  // namespace dl::test
