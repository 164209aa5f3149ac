// A download whose board falls silent, run whole against libsim: the program notices the silence
// only when a character read times out, which after the attach takes the port's 60 s read
// time-out, then waits 6 s and starts the download again. This is the suite's one case that
// costs a minute of wall time; every other stall path is covered in virtual time by the unit
// tests of the update code.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

TEST(StalledDownload, IsStartedAgainOnceAndThenCompletes) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The main board answers two requests of its first download, then says nothing more.
  const LibraryRun run =
      RunAgainstLibsim(dir, {"fault M silent_after 2 1"}, {"/Flib.lif", "/M", "/O"}, 100s);
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;

  const std::vector<std::uint8_t> image = LifImageFor('M');
  ASSERT_EQ(image.size(), 0x400u);
  char firstBlock[128];
  std::snprintf(firstBlock, sizeof firstBlock,
                "Send Bytes 00000000 00000400... sent.\nSend Checksum 00000000 00000400 %08x\n",
                SumOf(image, 0, 0x400));
  const std::string command = "COMMAND: Application Download[lib.lif] -> Board 'M'";
  const std::string heading =
      "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n";
  const std::size_t start = run.download.output.find(command);
  ASSERT_NE(start, std::string::npos) << run.download.output;
  // The empty line comes from the wait before the restart; the restart asks from the start.
  EXPECT_EQ(run.download.output.substr(start),
            command +
                "\nVerifying personality match between LIF and library...\n"
                "Identity match found.\n"
                "Updating board main    \nReceived specific board ALIVE. \n"
                "Board personality = 0xFFFF\n" +
                firstBlock + "\n" + firstBlock +
                "Send Bytes 00000400 00000000...\nEnd DL...\nPreserving current personality.\n" +
                heading + command + "\r\n\r\nIssuing Run command.\n");
  EXPECT_EQ(run.log, heading + "\r\n" + command + "\r\n\r\n");

  EXPECT_NE(run.report.find("library malformed 0\n"), std::string::npos) << run.report;
  // Two downloads: the one that fell silent and the restart, which took the whole image.
  const std::vector<std::string> downloads = LinesStartingWith(run.report, "board M download DL");
  ASSERT_EQ(downloads.size(), 2u) << run.report;
  EXPECT_TRUE(downloads[0].ends_with(" silenced")) << downloads[0];
  EXPECT_TRUE(downloads[1].starts_with("board M download DL at 0x00010000 bytes 1024 blocks 1 "))
      << downloads[1];
  EXPECT_TRUE(downloads[1].ends_with(" complete")) << downloads[1];
  EXPECT_NE(run.report.find(WrittenLines("M", 0x10000, ImageAsWritten(image, 0x10000, 0xFFFF))),
            std::string::npos)
      << run.report;
}

}  // namespace
}  // namespace dl::test
