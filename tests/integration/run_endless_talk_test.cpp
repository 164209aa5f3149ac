// Whole runs of download against a libsim that never stops talking: babble instead of the answer
// to "ver", '#' marks for ever in the middle of a download, a board that asks for the same block
// for ever. Each wait ends at its bound on what the far end may say, at once on an unthrottled
// line, with the message its time-out would give. The wire trace shows it: each wait that gave up
// ended after exactly its bound of characters, no read ever came back empty or ran out, and the
// only pauses are those the program makes on purpose; so each run takes seconds, not the minutes
// its time-outs would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "serial/wait_bounds.h"
#include "support/library_session.h"
#include "support/occurrences.h"
#include "support/trace_records.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// One line of libsim's transcript: bytes the host sent, or bytes it was sent.
struct Passage {
  bool toHost = false;
  std::string bytes;
};

// The text between the quotes of a transcript line, unescaped.
std::string Unescaped(std::string_view quoted) {
  std::string bytes;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      bytes += quoted[i];
      continue;
    }
    const char c = quoted[++i];
    if (c == 'r') {
      bytes += '\r';
    } else if (c == 'n') {
      bytes += '\n';
    } else if (c == 't') {
      bytes += '\t';
    } else if (c == 'x' && i + 2 < quoted.size()) {
      bytes += static_cast<char>(
          std::strtoul(std::string(quoted.substr(i + 1, 2)).c_str(), nullptr, 16));
      i += 2;
    } else {
      bytes += c;
    }
  }
  return bytes;
}

// What went through the line, both ways, in order (lost bytes and notes left out).
std::vector<Passage> Passages(const std::string& transcript) {
  std::vector<Passage> passages;
  for (const std::string& line : LinesStartingWith(transcript, "")) {
    const std::size_t tag = line.find(' ', line.find_first_not_of(' '));
    if (tag == std::string::npos) continue;
    const std::string_view rest = std::string_view(line).substr(tag + 1);
    const bool toHost = rest.starts_with("L>H \"");
    if (!toHost && !rest.starts_with("H>L \"")) continue;
    passages.push_back({toHost, Unescaped(rest.substr(5, rest.size() - 6))});
  }
  return passages;
}

// For each time the host sent `command`: how many bytes the library said before the host's next
// write, as libsim recorded them.
std::vector<std::size_t> SaidAfter(const std::vector<Passage>& passages,
                                   const std::string& command) {
  std::vector<std::size_t> said;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    if (passages[i].toHost || passages[i].bytes.find(command) == std::string::npos) continue;
    std::size_t bytes = 0;
    for (std::size_t j = i + 1; j < passages.size() && passages[j].toHost; ++j)
      bytes += passages[j].bytes.size();
    said.push_back(bytes);
  }
  return said;
}

// For each record of `kind` in the trace: how many bytes the host read between its last write
// and that record.
std::vector<std::size_t> ReadBefore(const std::vector<TraceRecord>& records,
                                    const std::string& kind) {
  std::vector<std::size_t> read;
  std::size_t sinceWrite = 0;
  for (const TraceRecord& record : records) {
    if (record.kind == "tx" || record.kind == "tx-data") sinceWrite = 0;
    if (record.kind == "rx") sinceWrite += record.texts.at(0).size();
    if (record.kind == kind) read.push_back(sinceWrite);
  }
  return read;
}

// Every pause the run made (the sleeps the trace records), in order.
std::vector<std::uint32_t> Pauses(const std::vector<TraceRecord>& records) {
  std::vector<std::uint32_t> pauses;
  for (const TraceRecord& record : RecordsOf(records, "sleep"))
    pauses.push_back(static_cast<std::uint32_t>(std::stoul(record.values.at("ms"))));
  return pauses;
}

// No read came back empty, failed or ran out: nothing the run did waited for a time-out.
void ExpectNoTimeOutWaitedFor(const std::vector<TraceRecord>& records) {
  for (const char* kind : {"rx-none", "rx-failed", "read-timeout"})
    EXPECT_TRUE(RecordsOf(records, kind).empty()) << kind;
}

struct TracedRun {
  LibraryRun run;
  std::string transcript;
  std::vector<TraceRecord> trace;
};

TracedRun RunTraced(const TempDir& dir, const std::vector<std::string>& settings,
                    const std::vector<std::string>& args) {
  TracedRun traced;
  traced.run = RunAgainstLibsim(dir, settings, args, 60s, std::nullopt,
                                {{"DOWNLOAD_TRACE", dir / "trace.txt"}});
  traced.transcript = dir.Read("transcript.txt");
  traced.trace = ParseTrace(dir.Read("trace.txt"));
  return traced;
}

TEST(EndlessTalk, ABabbleInsteadOfTheSerialNumberEndsTheQueryAtItsBound) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // Without echo the monitor says ">CO 0" itself, so that the attach after the cut-short babble
  // (which leaves no prompt in front of the echo) does not wait out a time-out of its own.
  const TracedRun traced =
      RunTraced(dir, {"babble_on ver forever", "babble_gap_ms 0", "echo off"}, {"/Flib.lif", "/M"});
  const LibraryRun& run = traced.run;
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  const std::string& output = run.download.output;
  // Asked at the start and again at the end, as for a library not yet in Run mode: both times
  // the query ends as its time-out would, and the run goes on in between.
  EXPECT_NE(output.find("Attempting to get Library's Info...\n"
                        "Library is not in Run mode yet, could not obtain serial number from "
                        "Library.\n"
                        "Attempting to communicate with library...\n"),
            std::string::npos)
      << output;
  EXPECT_TRUE(
      output.ends_with("Issuing Run command.\n"
                       "Could not obtain serial number from Library.\n"))
      << output;
  EXPECT_EQ(run.download.exitCode, 1);
  EXPECT_NE(run.report.find("board M download DL at 0x00010000 bytes 1024 "), std::string::npos)
      << run.report;

  // The library babbled on past the limit both times ...
  const std::vector<std::size_t> said = SaidAfter(Passages(traced.transcript), "ver\r\n");
  ASSERT_EQ(said.size(), 2u) << traced.transcript.substr(0, 2000);
  for (const std::size_t bytes : said)
    EXPECT_GE(bytes, kVersionReplyTalkLimit);
  // ... and the host heard it out to that limit, then gave the query up for its talk: not after
  // the 6.5 s a character time-out takes at the start, nor the 60.5 s at the end.
  const std::vector<TraceRecord> waits = RecordsOf(traced.trace, "wait-timeout");
  ASSERT_EQ(waits.size(), 2u);
  for (const TraceRecord& wait : waits)
    EXPECT_EQ(wait.values.at("reason"), "talk") << wait.line;
  EXPECT_EQ(ReadBefore(traced.trace, "wait-timeout"),
            (std::vector<std::size_t>{kVersionReplyTalkLimit, kVersionReplyTalkLimit}));
  ExpectNoTimeOutWaitedFor(traced.trace);
  // The run's own pauses: the board's second after its download, and the settling before the
  // second query.
  EXPECT_EQ(Pauses(traced.trace), (std::vector<std::uint32_t>{1000, 5000}));
}

TEST(EndlessTalk, MarksForEverInADownloadFailTheBoardAfterOneRestart) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The main board takes its block and its sum, then sends '#' for ever, in both downloads.
  const TracedRun traced = RunTraced(dir, {"fault M hashes_from 2"}, {"/Flib.lif", "/M", "/O"});
  const LibraryRun& run = traced.run;
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  const std::string& output = run.download.output;
  const std::vector<std::uint8_t> image = LifImageFor('M');
  char block[128];
  std::snprintf(block, sizeof block,
                "Send Bytes 00000000 00000400... sent.\nSend Checksum 00000000 00000400 %08x\n",
                SumOf(image, 0, 0x400));
  EXPECT_NE(output.find(std::string(block) + "\n" + block + "Update Board M0 failed.\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(run.download.exitCode, 2);
  EXPECT_NE(output.find("Issuing Run command.\n"), std::string::npos);
  ASSERT_TRUE(run.log);
  EXPECT_NE(run.log->find("failed."), std::string::npos) << *run.log;
  EXPECT_NE(run.report.find("board M faults hashes_from=2"), std::string::npos) << run.report;
  EXPECT_EQ(LinesStartingWith(run.report, "board M download DL").size(), 2u) << run.report;
  // The library sent marks past the quiet limit both times; the host read them up to that limit
  // and gave the attempt up, instead of waiting out two minutes of time-outs.
  const std::vector<std::size_t> marks =
      SaidAfter(Passages(traced.transcript), ">SC M  00000000 00000400 ");
  ASSERT_EQ(marks.size(), 2u);
  for (const std::size_t bytes : marks)
    EXPECT_GE(bytes, kDownloadQuietTalkLimit);
  EXPECT_EQ(ReadBefore(traced.trace, "download-stalled"),
            (std::vector<std::size_t>{kDownloadQuietTalkLimit, kDownloadQuietTalkLimit}));
  ExpectNoTimeOutWaitedFor(traced.trace);
  // The restart's pause, and the board's second after its download.
  EXPECT_EQ(Pauses(traced.trace), (std::vector<std::uint32_t>{6000, 1000}));
}

TEST(EndlessTalk, ABoardAskingForTheSameBlockForEverIsAnsweredUpToTheLimitTwice) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The board asks for its first block, then for that block's sum over and over.
  const TracedRun traced =
      RunTraced(dir, {"fault M repeat_from 3", "reply_timeout_ms 600000"}, {"/Flib.lif", "/M"});
  const LibraryRun& run = traced.run;
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  const std::string& output = run.download.output;
  // Each attempt answers one block (25 + 0x400 characters) and as many 35-character sums as fit.
  const std::size_t sums = (DownloadAnswerLimit(0x400) - (25 + 0x400)) / 35;
  EXPECT_EQ(Occurrences(output, "Send Bytes 00000000 00000400... sent.\n"), 2u);
  EXPECT_EQ(Occurrences(output, "Send Checksum 00000000 00000400 "), 2 * sums);
  EXPECT_NE(output.find("Update Board M0 failed.\n"), std::string::npos);
  EXPECT_EQ(run.download.exitCode, 2);
  // Each attempt stalled on its answers, not on a read that ran out.
  EXPECT_EQ(RecordsOf(traced.trace, "download-stalled").size(), 2u);
  ExpectNoTimeOutWaitedFor(traced.trace);
  EXPECT_EQ(Pauses(traced.trace), (std::vector<std::uint32_t>{6000, 1000}));
}

}  // namespace
}  // namespace dl::test
