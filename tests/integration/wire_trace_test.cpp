// The wire trace of the built programs against the built simulated library on a pseudo-terminal:
// two independent recorders of one line, download's trace (DOWNLOAD_TRACE) or libinfo's (--trace)
// and libsim's transcript, must agree byte for byte in each direction, image blocks checked by
// their CRC-32; an interrupted run's trace shows the signal; a trace name that is a symbolic link
// is refused before the port is opened; without the variable no file appears.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/trace_line.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// libsim's transcript, each direction on its own: what crossed the line while a host had it open.
struct TranscriptBytes {
  std::string fromHost;
  std::string toHost;
  bool hostOpened = false;
  // For each chunk towards the host, in order: where it begins in toHost, and how many bytes
  // libsim had heard from the host by then.
  std::vector<std::pair<std::size_t, std::size_t>> toHostChunks;
};

TranscriptBytes ReadTranscript(const std::string& transcript) {
  TranscriptBytes bytes;
  std::size_t start = 0;
  while (start < transcript.size()) {
    std::size_t end = transcript.find('\n', start);
    if (end == std::string::npos) end = transcript.size();
    const std::string line = transcript.substr(start, end - start);
    start = end + 1;
    if (line.find("-- host opened the line") != std::string::npos) bytes.hostOpened = true;
    const std::size_t quote = line.find('"');
    if (line.starts_with("#") || quote == std::string::npos) continue;
    const std::string tag = line.substr(0, quote);
    std::size_t at = quote;
    std::string text;
    EXPECT_TRUE(Unquote(line, at, text)) << line;
    // A clean line: the bytes either way, and what libsim said while nobody listened.
    EXPECT_EQ(tag.find("lost on the line"), std::string::npos) << line;
    if (tag.find("no host") != std::string::npos) continue;
    if (tag.find("H>L") != std::string::npos) bytes.fromHost += text;
    if (tag.find("L>H") != std::string::npos) {
      bytes.toHostChunks.emplace_back(bytes.toHost.size(), bytes.fromHost.size());
      bytes.toHost += text;
    }
  }
  return bytes;
}

std::vector<std::string> FilesIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The two recorders agree: what the trace says the host wrote is what libsim heard, and what it
// says the host read is what libsim said, but for the end: the rest of the reply the host read
// last (after the word it waited for) and the echoes of the closing commands, which nobody waits
// for.
void ExpectSameLine(const std::vector<TraceRecord>& records, const TranscriptBytes& transcript,
                    const ImageFor& imageFor, std::uint64_t expectedBlockBytes) {
  std::uint64_t blockBytes = 0;
  EXPECT_EQ(SentBytes(records, imageFor, &blockBytes), transcript.fromHost);
  EXPECT_EQ(blockBytes, expectedBlockBytes);
  const std::string received = ReceivedBytes(records);
  ASSERT_TRUE(transcript.toHost.starts_with(received))
      << "the trace's bytes from the library are not libsim's";
  if (received.size() == transcript.toHost.size()) return;
  // How much the host had written when it read last.
  std::size_t writtenBeforeLastRead = 0;
  std::size_t writtenSoFar = 0;
  for (const TraceRecord& record : records) {
    if (record.kind == "tx") writtenSoFar += record.texts.at(0).size();
    if (record.kind == "tx-data") writtenSoFar += std::stoul(record.values.at("length"));
    if (record.kind == "rx") writtenBeforeLastRead = writtenSoFar;
  }
  // The chunk that holds the first byte the host did not read.
  auto chunk = transcript.toHostChunks.begin();
  while (std::next(chunk) != transcript.toHostChunks.end() &&
         std::next(chunk)->first <= received.size())
    ++chunk;
  EXPECT_GE(chunk->second, writtenBeforeLastRead)
      << "the host left bytes unread that came before the question it read the answer to last: "
      << transcript.toHost.substr(received.size());
}

TEST(WireTrace, OfAWholeRunHoldsTheBytesLibsimRecordedEachWayAndNoImage) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run =
      RunAgainstLibsim(dir, {"app M 5.03.0012", "app S4 5.03.0012"}, {"/Flib.lif", "/O"}, 60s,
                       std::nullopt, {{"DOWNLOAD_TRACE", dir / "trace.txt"}});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  ASSERT_EQ(run.download.exitCode, 0) << run.download.output;

  const std::string trace = dir.Read("trace.txt");
  ASSERT_TRUE(trace.starts_with("# download wire trace, format 1\n")) << trace.substr(0, 200);
  const std::vector<TraceRecord> records = ParseTrace(trace);
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front().kind, "open");
  EXPECT_EQ(records.front().texts.at(0), dir / "com1");
  EXPECT_EQ(records[records.size() - 2].kind, "close");
  EXPECT_EQ(records.back().line.substr(14), "exit code=0");

  // M and S4 are current; the display, the picker and five sleds take their images.
  const std::uint64_t images =
      LifImageFor('D').size() + LifImageFor('P').size() + 5 * LifImageFor('S').size();
  ExpectSameLine(
      records, ReadTranscript(dir.Read("transcript.txt")),
      [](char letter) { return LifImageFor(letter); }, images);
  // No image byte in the file: neither a record of a block nor a piece of one.
  const std::vector<std::uint8_t> sled = LifImageFor('S');
  const std::string piece(sled.begin() + 256, sled.begin() + 288);
  for (const TraceRecord& record : records) {
    for (const std::string& text : record.texts) {
      EXPECT_LT(text.size(), 128u) << record.line;
      EXPECT_EQ(text.find(piece), std::string::npos) << record.line;
    }
  }
  EXPECT_EQ(RecordsOf(records, "board-end").size(), 9u);
}

TEST(WireTrace, WithoutTheVariableNoFileAppears) {
  ASSERT_EQ(std::getenv("DOWNLOAD_TRACE"), nullptr)
      << "the tests run download without DOWNLOAD_TRACE in their own environment";
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  const LibraryRun run = RunAgainstLibsim(dir, {"app M 5.03.0011"}, {"/Flib.lif", "/M", "/O"});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  ASSERT_EQ(run.download.exitCode, 0) << run.download.output;
  // libsim's link to its line is gone with it; its transcript and report stay.
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"DL_ApplOutput.txt", "lib.lif", "report.txt",
                                                    "transcript.txt"}));
}

struct LinkCase {
  const char* name;
  bool dangling;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
  *out << c.name;
}

class TraceNameThatIsALink : public testing::TestWithParam<LinkCase> {};

TEST_P(TraceNameThatIsALink, IsRefusedWithExitCodeOneBeforeThePortIsOpened) {
  TempDir dir;
  dir.Write("lib.lif", AsText(LibraryLifBytes()));
  if (!GetParam().dangling) dir.Write("victim.txt", "a file someone else cares about");
  ASSERT_EQ(symlink("victim.txt", (dir / "trace.txt").c_str()), 0);
  const LibraryRun run = RunAgainstLibsim(dir, {}, {"/Flib.lif", "/M"}, 30s, std::nullopt,
                                          {{"DOWNLOAD_TRACE", dir / "trace.txt"}});
  ASSERT_TRUE(run.libsimReady) << run.libsimOutput;
  EXPECT_EQ(run.download.exitCode, 1);
  EXPECT_TRUE(run.download.output.ends_with(
      "Error: Cannot create the trace file (" + (dir / "trace.txt") +
      ") that DOWNLOAD_TRACE names.\n"
      "A symbolic link: it is never written through.\n"
      "Error: The trace needs a regular file that can be created or replaced: name another one "
      "in DOWNLOAD_TRACE, or unset it to run without a trace.\n"))
      << run.download.output;
  EXPECT_EQ(run.download.output.find("Attempting to get Library's Info"), std::string::npos);
  EXPECT_FALSE(ReadTranscript(dir.Read("transcript.txt")).hostOpened) << "the port was opened";
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "trace.txt"));
  if (GetParam().dangling) {
    EXPECT_FALSE(std::filesystem::exists(dir / "victim.txt"));
  } else {
    EXPECT_EQ(dir.Read("victim.txt"), "a file someone else cares about");
  }
}

INSTANTIATE_TEST_SUITE_P(Links, TraceNameThatIsALink,
                         testing::Values(LinkCase{"ToAFile", false}, LinkCase{"Dangling", true}),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(WireTrace, OfAnInterruptedRunShowsTheSignalAndNothingSentAfterIt) {
  TempDir dir;
  const std::vector<std::uint8_t> image = SizedImage('S', 64 * 1024, "6.00.0003", 5);
  dir.Write("sled.img", AsText(image));
  SimulatedLibrary library(dir, {"throttle on"});
  ASSERT_TRUE(library.ready()) << library.Output();
  ProcessOptions options;
  options.args = {"/S1sled.img", "/G512"};
  options.env = {{"DOWNLOAD_COM1", library.link()}, {"DOWNLOAD_TRACE", dir / "trace.txt"}};
  options.workingDirectory = dir.path();
  BackgroundProcess download(DownloadBinary(), options);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (download.Output().find("Send Bytes 00000400 00000200...") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  download.Signal(SIGINT);
  ASSERT_EQ(download.Wait(20s), 130) << download.Output();
  library.StopAndReport();

  const std::vector<TraceRecord> records = ParseTrace(dir.Read("trace.txt"));
  const auto stop = std::find_if(records.begin(), records.end(),
                                 [](const TraceRecord& r) { return r.kind == "stop"; });
  ASSERT_NE(stop, records.end());
  EXPECT_EQ(stop->line.substr(14), "stop signal=2");
  std::vector<std::string> after;
  for (auto it = stop + 1; it != records.end(); ++it)
    after.push_back(it->kind);
  // The read it waited in ended; the board is left unfinished; the port is put back; 130.
  EXPECT_EQ(std::count(after.begin(), after.end(), "tx"), 0) << dir.Read("trace.txt");
  EXPECT_EQ(std::count(after.begin(), after.end(), "tx-data"), 0);
  ASSERT_GE(after.size(), 3u);
  EXPECT_EQ(after[after.size() - 3], "board-end");
  EXPECT_EQ(records[records.size() - 3].values.at("result"), "interrupted");
  EXPECT_EQ(after[after.size() - 2], "close");
  EXPECT_EQ(records.back().line.substr(14), "exit code=130");

  const TranscriptBytes transcript = ReadTranscript(library.Transcript());
  std::uint64_t blockBytes = 0;
  EXPECT_EQ(SentBytes(
                records, [&](char) { return image; }, &blockBytes),
            transcript.fromHost);
  EXPECT_GE(blockBytes, 0x600u);
  EXPECT_LT(blockBytes, image.size());
}

TEST(LibinfoTrace, OfASurveyHoldsTheBytesLibsimRecordedEachWay) {
  TempDir dir;
  SimulatedLibrary library(dir, {"app M 5.03.0012"});
  ASSERT_TRUE(library.ready()) << library.Output();
  ProcessOptions options;
  options.args = {"--trace", dir / "survey.trace", "--boards", "M,S2"};
  options.env = {{"DOWNLOAD_COM1", library.link()}};
  options.workingDirectory = dir.path();
  const ProcessResult survey = RunProcess(LibinfoBinary(), options);
  ASSERT_EQ(survey.exitCode, 0) << survey.output;
  library.StopAndReport();

  const std::string trace = dir.Read("survey.trace");
  ASSERT_TRUE(trace.starts_with("# libinfo wire trace, format 1\n")) << trace.substr(0, 200);
  const std::vector<TraceRecord> records = ParseTrace(trace);
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records.front().kind, "open");
  EXPECT_EQ(records[records.size() - 2].kind, "close");
  EXPECT_EQ(records.back().line.substr(14), "exit code=0");
  // The attach's short read time-out, the minute after it, and the survey's second.
  std::vector<std::string> timeouts;
  for (const TraceRecord& record : RecordsOf(records, "set-timeout"))
    timeouts.push_back(record.values.at("ms"));
  EXPECT_EQ(timeouts, (std::vector<std::string>{"6000", "60000", "1000"}));
  ExpectSameLine(
      records, ReadTranscript(library.Transcript()),
      [](char) { return std::vector<std::uint8_t>(); }, 0);
}

TEST(LibinfoTrace, ToASymbolicLinkIsRefusedBeforeThePortIsOpened) {
  TempDir dir;
  SimulatedLibrary library(dir, {});
  ASSERT_TRUE(library.ready()) << library.Output();
  ASSERT_EQ(symlink("elsewhere", (dir / "survey.trace").c_str()), 0);
  ProcessOptions options;
  options.args = {"--trace", dir / "survey.trace"};
  options.env = {{"DOWNLOAD_COM1", library.link()}};
  options.workingDirectory = dir.path();
  const ProcessResult survey = RunProcess(LibinfoBinary(), options);
  EXPECT_EQ(survey.exitCode, 1);
  EXPECT_EQ(survey.output, "libinfo: cannot create the trace file " + (dir / "survey.trace") +
                               ": A symbolic link: it is never written through.\n");
  library.StopAndReport();
  EXPECT_FALSE(ReadTranscript(library.Transcript()).hostOpened);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
}

}  // namespace
}  // namespace dl::test
