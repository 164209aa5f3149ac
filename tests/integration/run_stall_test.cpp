// A download whose board falls silent, run whole against libsim: the program notices the silence
// only when a character read times out, which after the attach takes the port's 60 s read
// time-out, then waits 6 s and starts the download again. These are the suite's cases that cost a
// minute of wall time each (the second with the wire trace on, whose records must tell the same
// story). The stall and its restart are covered in virtual time by the unit tests of the update
// code; these two are kept because only here the minute is a real port's read time-out on a
// pseudo-terminal, the pause is the platform's own sleep, and the restart finds the line as the
// real driver left it after a minute of silence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/trace_line.h"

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

TEST(StalledDownload, ItsTraceShowsTheSilenceTheTimeOutTheWaitAndTheRestart) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run =
      RunAgainstLibsim(dir, {"fault M silent_after 2 1"}, {"/Flib.lif", "/M"}, 100s, std::nullopt,
                       {{"DOWNLOAD_TRACE", dir / "trace.txt"}});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 0) << run.download.output;

  const std::vector<TraceRecord> records = ParseTrace(dir.Read("trace.txt"));
  const auto stalled = std::find_if(records.begin(), records.end(), [](const TraceRecord& r) {
    return r.kind == "download-stalled";
  });
  ASSERT_NE(stalled, records.end());
  ASSERT_GE(records.end() - stalled, 4);
  // Right after the last bytes: one read request that came back empty after the port's minute,
  // the pause between requests, and the character read ended by the clock (reason=time: its 6 s
  // limit had passed in that one request), not by a count of empty requests; the attempt stalled,
  // the run paused 6 s and the download command went out again.
  const auto lastBytes =
      std::find_if(std::make_reverse_iterator(stalled), records.rend(),
                   [](const TraceRecord& r) { return r.kind == "tx" || r.kind == "rx"; });
  ASSERT_NE(lastBytes, records.rend());
  std::vector<std::string> story;
  for (auto it = lastBytes.base(); it != stalled + 3; ++it)
    story.push_back(it->line.substr(14));
  EXPECT_EQ(story, (std::vector<std::string>{"rx-none ms=60000", "sleep ms=500",
                                             "read-timeout limit=6000 reason=time",
                                             "download-stalled board=M attempt=1", "sleep ms=6000",
                                             "download-restart board=M"}));
  EXPECT_EQ((stalled + 3)->texts, std::vector<std::string>{"DL M  00010000 \r\n"});
  // The minute is the read time-out the run set after the attach.
  const auto timeout = std::find_if(std::make_reverse_iterator(stalled), records.rend(),
                                    [](const TraceRecord& r) { return r.kind == "set-timeout"; });
  ASSERT_NE(timeout, records.rend());
  EXPECT_EQ(timeout->line.substr(14), "set-timeout ms=60000");
  EXPECT_EQ(records.back().line.substr(14), "exit code=0");
  std::uint64_t blockBytes = 0;
  SentBytes(
      records, [](char letter) { return LifImageFor(letter); }, &blockBytes);
  EXPECT_EQ(blockBytes, 2u * 0x400u);  // the first block of the silenced attempt, then the image
}

}  // namespace
}  // namespace dl::test
