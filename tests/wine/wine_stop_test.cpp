// download.exe under Wine asked to stop, and handed names that Windows keeps for devices.
//
// Wine turns a SIGINT sent to a console program into the console's Ctrl-C event, so the handler
// that SetConsoleCtrlHandler installed is shown at work here: the run ends with its account and
// exit code 130 and puts the port back. What Wine cannot show: Ctrl-Break, a closed console
// window, logoff and shutdown have no way in from outside, and a SIGTERM or SIGHUP sent to the
// Wine process ends it at once, without any console event, as it would end any Linux program.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/line_ends.h"
#include "support/process.h"
#include "support/pty.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

TEST(WineStop, CtrlCEndsTheRunWithItsAccountAndCode130AndThePortAsItWas) {
  TempDir dir;
  dir.Write("sled.img", AsText(SizedImage('S', 64 * 1024, "6.00.0003", 7)));
  ProcessOptions libsimOptions;
  libsimOptions.args = {"--link",      WineCom1Link(), "--set",
                        "throttle on", "--report",     dir / "report.txt"};
  BackgroundProcess libsim(LibsimBinary(), libsimOptions);
  ASSERT_TRUE(libsim.WaitForPath(WineCom1Link(), 10s)) << libsim.Output();

  // The line at 9600 bit/s with XON/XOFF, as a terminal program might leave it.
  Fd line(open(WineCom1Link().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(line.get(), 0) << std::strerror(errno);
  termios before{};
  ASSERT_EQ(tcgetattr(line.get(), &before), 0);
  before.c_iflag |= IXON;
  cfsetospeed(&before, B9600);
  cfsetispeed(&before, B9600);
  ASSERT_EQ(tcsetattr(line.get(), TCSANOW, &before), 0);

  ProcessOptions options = UnderWine(WindowsProgram("download"), {"/S1sled.img", "/G512", "/O"});
  options.workingDirectory = dir.path();
  BackgroundProcess download(WineLauncher(), options);
  ASSERT_TRUE(download.WaitForOutput("Send Bytes 00000400 00000200...", 90s)) << download.Output();
  download.Signal(SIGINT);
  EXPECT_EQ(download.Wait(30s), 130) << download.Output();

  const std::string account =
      "Interrupted by Ctrl-C while board 'S1' was being written: its download did not finish.\n"
      "Board 'S1' may hold part of the new image, whose version text may already read as "
      "current: a run that asks the board's version first could skip it.\n"
      "Write it again without that question: download /G512 /S1sled.img\n"
      "Nothing more was sent to the library, nor \"SS 0\" and the Run command if they had not "
      "gone yet. Run download again to carry out what is left.\n";
  EXPECT_TRUE(download.Output().ends_with(WithCrLf(account))) << download.Output();
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), WithCrLf(account));

  // What a port's line settings describe is back as it was.
  termios after{};
  ASSERT_EQ(tcgetattr(line.get(), &after), 0);
  EXPECT_EQ(cfgetospeed(&after), static_cast<speed_t>(B9600));
  EXPECT_NE(after.c_iflag & IXON, 0u);

  EXPECT_EQ(libsim.Stop(), 0) << libsim.Output();
  const std::string report = dir.Read("report.txt");
  const std::string commands = ReportLine(report, "library commands");
  EXPECT_EQ(commands.find("SS="), std::string::npos) << commands;
  EXPECT_EQ(commands.find("RU="), std::string::npos) << commands;
  EXPECT_TRUE(ReportLine(report, "board S1 download DL").ends_with(" running")) << report;
}

TEST(WineStop, NamesWindowsKeepsForDevicesAreRefusedBeforeTheyAreOpened) {
  TempDir dir;
  for (const std::string name : {"COM2", "nul.img", "con", "LPT1.bin"}) {
    ProcessOptions options = UnderWine(WindowsProgram("download"), {"/S1" + name, "/O"});
    options.workingDirectory = dir.path();
    options.timeout = 60s;
    const ProcessResult result = RunProcess(WineLauncher(), options);
    EXPECT_EQ(result.exitCode, 1) << name << "\n" << result.output;
    EXPECT_TRUE(result.output.ends_with(
        WithCrLf("Error opening (" + WindowsPathOf(dir.path()) + "\\" + name +
                 ")\n"
                 "A name Windows keeps for a device (CON, NUL, COM1, ...): not a file.\n")))
        << name << "\n"
        << result.output;
    EXPECT_EQ(result.output.find("Attempting to get Library's Info"), std::string::npos);
  }
}

}  // namespace
}  // namespace dl::test
