// The command download prints after an interrupted download, typed into a POSIX shell as printed:
// a file in a folder "R&D dir" (an '&', which would end the command, and a blank, which would split
// the word) must reach download as one word, and the command must write the board again.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "integration/library_files.h"
#include "support/library_session.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

TEST(AdviceInAShell, TheCommandAfterAnInterruptionRunsAsPrinted) {
  TempDir dir;
  std::filesystem::create_directory(dir / "R&D dir");
  dir.Write("R&D dir/sled.img", AsText(SizedImage('S', 64 * 1024, "6.00.0003", 7)));
  SimulatedLibrary library(dir, {"throttle on"});
  ASSERT_TRUE(library.ready()) << library.Output();

  ProcessOptions options;
  options.args = {"/S1R&D dir/sled.img", "/G512"};
  options.env = {{"DOWNLOAD_COM1", library.link()}};
  options.workingDirectory = dir.path();
  BackgroundProcess download(DownloadBinary(), options);
  ASSERT_TRUE(download.WaitForOutput("Send Bytes 00000400 00000200...", 60s)) << download.Output();
  download.Signal(SIGINT);
  ASSERT_EQ(download.Wait(20s), 130) << download.Output();
  const std::string command = "download /G512 '/S1R&D dir/sled.img'";
  ASSERT_NE(download.Output().find("Write it again without that question: " + command + "\n"),
            std::string::npos)
      << download.Output();

  ProcessOptions again;
  again.args = {"-c", command};
  const char* path = std::getenv("PATH");
  again.env = {{"DOWNLOAD_COM1", library.link()},
               {"PATH", std::filesystem::path(DownloadBinary()).parent_path().string() + ":" +
                            (path != nullptr ? path : "/usr/bin:/bin")}};
  again.workingDirectory = dir.path();
  again.timeout = 120s;
  const ProcessResult rerun = RunProcess("/bin/sh", again);
  EXPECT_EQ(rerun.exitCode, 0) << rerun.output;
  EXPECT_NE(rerun.output.find("COMMAND: Application Download[R&D dir/sled.img] -> Board 'S1'\n"),
            std::string::npos)
      << rerun.output;

  // The interrupted download, then the whole image again.
  static const std::regex written(
      "board S1 download DL at 0x00004000 bytes [0-9]+ [^\n]* interrupted\n"
      "board S1 download DL at 0x00004000 bytes 65536 [^\n]* complete\n");
  const std::string report = library.StopAndReport();
  EXPECT_TRUE(std::regex_search(report, written)) << report;
}

}  // namespace
}  // namespace dl::test
