// Whole runs of download against a libsim that never stops talking: babble instead of the answer
// to "ver", '#' marks for ever in the middle of a download, a board that asks for the same block
// for ever. Each wait ends at its bound on what the far end may say, at once on an unthrottled
// line, with the message its time-out would give; none waits out a time-out, so each run takes
// seconds (the pauses the program makes on purpose), not the minutes its time-outs would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "serial/wait_bounds.h"
#include "support/library_session.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// One line of libsim's transcript: bytes the host sent, or bytes it was sent.
struct Passage {
  double at = 0;  // seconds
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
    passages.push_back(
        {std::strtod(line.c_str(), nullptr), toHost, Unescaped(rest.substr(5, rest.size() - 6))});
  }
  return passages;
}

// For each time the host sent `command`: how many bytes the library said before the host's next
// write, and how long that next write took to come.
struct Answer {
  std::size_t bytes = 0;
  double seconds = 0;
};

std::vector<Answer> AnswersTo(const std::vector<Passage>& passages, const std::string& command) {
  std::vector<Answer> answers;
  for (std::size_t i = 0; i < passages.size(); ++i) {
    if (passages[i].toHost || passages[i].bytes.find(command) == std::string::npos) continue;
    Answer answer;
    std::size_t j = i + 1;
    for (; j < passages.size() && passages[j].toHost; ++j)
      answer.bytes += passages[j].bytes.size();
    if (j < passages.size()) answer.seconds = passages[j].at - passages[i].at;
    answers.push_back(answer);
  }
  return answers;
}

struct TimedRun {
  LibraryRun run;
  std::string transcript;
  std::chrono::steady_clock::duration took{};
};

TimedRun RunTimed(const TempDir& dir, const std::vector<std::string>& settings,
                  const std::vector<std::string>& args) {
  TimedRun timed;
  const auto start = std::chrono::steady_clock::now();
  timed.run = RunAgainstLibsim(dir, settings, args, 60s);
  timed.took = std::chrono::steady_clock::now() - start;
  timed.transcript = dir.Read("transcript.txt");
  return timed;
}

TEST(EndlessTalk, ABabbleInsteadOfTheSerialNumberEndsTheQueryAtItsBound) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // Without echo the monitor says ">CO 0" itself, so that the attach after the cut-short babble
  // (which leaves no prompt in front of the echo) does not wait out a time-out of its own.
  const TimedRun timed =
      RunTimed(dir, {"babble_on ver forever", "babble_gap_ms 0", "echo off"}, {"/Flib.lif", "/M"});
  const LibraryRun& run = timed.run;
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

  const std::vector<Answer> answers = AnswersTo(Passages(timed.transcript), "ver\r\n");
  ASSERT_EQ(answers.size(), 2u) << timed.transcript.substr(0, 2000);
  for (const Answer& answer : answers) {
    // The host heard the babble out to its limit, and no longer than the line takes to hand
    // it over: far from the 6.5 s a character time-out takes at the start, 60.5 s at the end.
    EXPECT_GE(answer.bytes, kVersionReplyTalkLimit);
    EXPECT_LT(answer.seconds, 3.0);
  }
  // The run's own pause is the settling before the second query, 5 s.
  EXPECT_LT(timed.took, 20s);
}

TEST(EndlessTalk, MarksForEverInADownloadFailTheBoardAfterOneRestart) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The main board takes its block and its sum, then sends '#' for ever, in both downloads.
  const TimedRun timed = RunTimed(dir, {"fault M hashes_from 2"}, {"/Flib.lif", "/M", "/O"});
  const LibraryRun& run = timed.run;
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
  // The host read the marks up to its quiet limit both times before it gave up.
  const std::vector<Answer> checksums =
      AnswersTo(Passages(timed.transcript), ">SC M  00000000 00000400 ");
  ASSERT_EQ(checksums.size(), 2u);
  for (const Answer& marks : checksums)
    EXPECT_GE(marks.bytes, kDownloadQuietTalkLimit);
  // Two silent attempts would have cost two minutes of time-outs; the restart's pause is 6 s.
  EXPECT_LT(timed.took, 30s);
}

TEST(EndlessTalk, ABoardAskingForTheSameBlockForEverIsAnsweredUpToTheLimitTwice) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  // The board asks for its first block, then for that block's sum over and over.
  const TimedRun timed =
      RunTimed(dir, {"fault M repeat_from 3", "reply_timeout_ms 600000"}, {"/Flib.lif", "/M"});
  const LibraryRun& run = timed.run;
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  const std::string& output = run.download.output;
  // Each attempt answers one block (25 + 0x400 characters) and as many 35-character sums as fit.
  const std::size_t sums = (DownloadAnswerLimit(0x400) - (25 + 0x400)) / 35;
  EXPECT_EQ(Occurrences(output, "Send Bytes 00000000 00000400... sent.\n"), 2u);
  EXPECT_EQ(Occurrences(output, "Send Checksum 00000000 00000400 "), 2 * sums);
  EXPECT_NE(output.find("Update Board M0 failed.\n"), std::string::npos);
  EXPECT_EQ(run.download.exitCode, 2);
  EXPECT_LT(timed.took, 30s);
}

}  // namespace
}  // namespace dl::test
