// Whole runs with DOWNLOAD_TRACE on the fake platform, against the simulated library, in virtual
// time: the trace holds every byte both ways (image blocks by CRC-32), the boards, the stalls and
// restarts, the request to stop and the exit code; it is written out at the end of each board; a
// name that cannot be used ends the run before the port is opened; unset, nothing changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library_run.h"
#include "support/trace_line.h"

namespace dl::test {
namespace {

// The far end as the simulated library, with what it handed to the host kept, and the trace file
// as it stood when each write of the host reached it.
class TappedLibrary final : public fake::SerialPeer {
 public:
  TappedLibrary(fake::SerialPeer& library, fake::FakeFileSystem& files)
      : library_(library), files_(files) {}

  void Receive(std::span<const std::uint8_t> bytes, fake::Micros now) override {
    const auto trace = files_.written.find("trace.txt");
    traceAtWrite.push_back(trace == files_.written.end() ? std::string() : trace->second);
    library_.Receive(bytes, now);
  }
  std::optional<fake::Micros> NextByteAt(fake::Micros now) override {
    return library_.NextByteAt(now);
  }
  std::uint8_t TakeByte(fake::Micros now) override {
    const std::uint8_t byte = library_.TakeByte(now);
    delivered += static_cast<char>(byte);
    return byte;
  }
  bool HungUp(fake::Micros now) override { return library_.HungUp(now); }

  std::string delivered;
  std::vector<std::string> traceAtWrite;

 private:
  fake::SerialPeer& library_;
  fake::FakeFileSystem& files_;
};

class TracedRun : public LibraryRun {
 public:
  TracedRun() { fake.system.environment["DOWNLOAD_TRACE"] = "trace.txt"; }

  ProgramResult RunTapped(const std::vector<std::string>& args) {
    model = std::make_unique<sim::LibraryModel>(scenario);
    tap = std::make_unique<TappedLibrary>(*model, fake.files);
    fake.serial.peer = tap.get();
    ProgramResult result;
    result.exitCode = DownloadMain(fake.Get(), WithProgramName(args));
    result.output = AfterPlatformLine(fake.terminal.output);
    return result;
  }

  std::string Trace() const {
    const auto it = fake.files.written.find("trace.txt");
    return it == fake.files.written.end() ? std::string() : it->second;
  }

  std::unique_ptr<TappedLibrary> tap;
};

std::vector<std::uint8_t> FromLif(char letter) {
  return LifImageFor(letter);
}

// The index of the first record of this kind whose field `name` is `value`, or records.size().
std::size_t Find(const std::vector<TraceRecord>& records, std::string_view kind,
                 const std::string& name = {}, const std::string& value = {},
                 std::size_t from = 0) {
  for (std::size_t i = from; i < records.size(); ++i) {
    if (records[i].kind != kind) continue;
    if (name.empty()) return i;
    const auto it = records[i].values.find(name);
    if (it != records[i].values.end() && it->second == value) return i;
  }
  return records.size();
}

TEST(RunTrace, HoldsEveryByteBothWaysTheBoardsAndTheExitCodeAndNoImageByte) {
  TracedRun run;
  run.Set("app M 5.03.0012");
  run.Set("app S2 5.02.0001");
  const ProgramResult result = run.RunTapped({"/F", "lib.lif", "/O"});
  ASSERT_EQ(result.exitCode, 0) << result.output;

  const std::string trace = run.Trace();
  ASSERT_TRUE(trace.starts_with("# download wire trace, format 1\n")) << trace.substr(0, 200);
  const std::vector<TraceRecord> records = ParseTrace(trace);
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records.front().kind, "open");
  EXPECT_EQ(records.front().texts, std::vector<std::string>{"COM1"});
  EXPECT_EQ(records.front().micros, 0);
  EXPECT_EQ(records[records.size() - 2].kind, "close");
  EXPECT_EQ(records.back().kind, "exit");
  EXPECT_EQ(records.back().values.at("code"), "0");
  EXPECT_TRUE(std::is_sorted(
      records.begin(), records.end(),
      [](const TraceRecord& a, const TraceRecord& b) { return a.micros < b.micros; }));

  // Both directions, byte for byte; every block checked against the LIF's image by its CRC-32.
  std::uint64_t blockBytes = 0;
  EXPECT_EQ(SentBytes(records, FromLif, &blockBytes), run.fake.serial.written);
  EXPECT_EQ(ReceivedBytes(records), run.tap->delivered);
  // Every board but M took its whole image; M was asked for its version, found current.
  const std::uint64_t images =
      LifImageFor('D').size() + LifImageFor('P').size() + 6 * LifImageFor('S').size();
  EXPECT_EQ(blockBytes, images);
  for (const TraceRecord& record : RecordsOf(records, "tx"))
    EXPECT_LT(record.texts.at(0).size(), 64u) << record.line;

  // Each board between its begin and its end, with its outcome.
  const std::vector<TraceRecord> begins = RecordsOf(records, "board-begin");
  const std::vector<TraceRecord> ends = RecordsOf(records, "board-end");
  ASSERT_EQ(begins.size(), 9u);
  ASSERT_EQ(ends.size(), 9u);
  EXPECT_EQ(begins[0].values.at("board"), "M");
  EXPECT_EQ(begins[0].values.at("command"),
            "COMMAND: Application Download[lib.lif], Identity[0xffff] -> Board 'M'");
  EXPECT_EQ(ends[0].values.at("result"), "not-needed");
  EXPECT_EQ(begins[4].values.at("board"), "S2");
  for (std::size_t i = 1; i < ends.size(); ++i)
    EXPECT_EQ(ends[i].values.at("result"), "ok") << ends[i].line;
  // Every wait of the run is there (the pause after each board among them).
  const auto waits = std::count_if(run.fake.clock.sleeps.begin(), run.fake.clock.sleeps.end(),
                                   [](std::uint32_t ms) { return ms >= 100; });
  EXPECT_EQ(RecordsOf(records, "sleep").size(), static_cast<std::size_t>(waits));
  EXPECT_GE(std::count(run.fake.clock.sleeps.begin(), run.fake.clock.sleeps.end(), 1000u), 9);
}

TEST(RunTrace, IsWrittenOutAtTheEndOfEachBoard) {
  TracedRun run;
  const ProgramResult result = run.RunTapped({"/F", "lib.lif", "/M", "/D", "/S1"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<TraceRecord> records = ParseTrace(run.Trace());
  // The host's writes before each board's end; the one after it found the end in the file.
  std::size_t writes = 0;
  int boards = 0;
  for (const TraceRecord& record : records) {
    if (record.kind == "tx" || record.kind == "tx-data") ++writes;
    if (record.kind != "board-end") continue;
    ++boards;
    ASSERT_LT(writes, run.tap->traceAtWrite.size());
    const std::string& file = run.tap->traceAtWrite[writes];
    EXPECT_TRUE(file.ends_with(record.line + "\n")) << record.line << "\n" << file;
  }
  EXPECT_EQ(boards, 3);
  // Before the first board ends, nothing has reached the file.
  EXPECT_EQ(run.tap->traceAtWrite.front(), "");
}

TEST(RunTrace, WithoutTheVariableNothingIsCreatedAndTheRunIsTheSame) {
  TracedRun traced;
  LibraryRun plain;
  for (LibraryRun* run : {static_cast<LibraryRun*>(&traced), &plain})
    run->Set("app P 5.02.0007");
  const ProgramResult withTrace = traced.Run({"/F", "lib.lif", "/O"});
  const ProgramResult without = plain.Run({"/F", "lib.lif", "/O"});
  EXPECT_EQ(without.exitCode, withTrace.exitCode);
  EXPECT_EQ(without.output, withTrace.output);
  EXPECT_EQ(plain.fake.serial.written, traced.fake.serial.written);
  EXPECT_EQ(plain.Log(), traced.Log());
  EXPECT_EQ(plain.fake.clock.now, traced.fake.clock.now);
  EXPECT_EQ(plain.fake.clock.sleeps, traced.fake.clock.sleeps);
  std::vector<std::string> created;
  for (const auto& [name, bytes] : plain.fake.files.written)
    created.push_back(name);
  EXPECT_EQ(created, std::vector<std::string>{"DL_ApplOutput.txt"});
  EXPECT_TRUE(traced.fake.files.written.contains("trace.txt"));
}

struct Refusal {
  const char* name;
  std::string variable;
  std::optional<std::uint32_t> createFailure;
  std::string message;
};

void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class RefusedTraceName : public testing::TestWithParam<Refusal> {};

TEST_P(RefusedTraceName, EndsTheRunWithOneBeforeThePortIsOpened) {
  const Refusal& c = GetParam();
  LibraryRun run;
  const std::vector<std::uint8_t> lif = run.fake.files.files["lib.lif"];
  run.fake.system.environment["DOWNLOAD_TRACE"] = c.variable;
  run.fake.system.errorTexts[platform::kErrorSymbolicLink] =
      "A symbolic link: it is never written through.";
  if (c.createFailure) run.fake.files.createFailures[c.variable] = *c.createFailure;
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, c.message);
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_FALSE(run.fake.files.written.contains(c.variable));
  EXPECT_EQ(run.fake.files.files["lib.lif"], lif);
}

const std::string kRefusedAdvice =
    "Error: The trace needs a regular file that can be created or replaced: name another one in "
    "DOWNLOAD_TRACE, or unset it to run without a trace.\n";

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedTraceName,
    testing::Values(
        Refusal{"SymbolicLink", "trace.txt", platform::kErrorSymbolicLink,
                "Error: Cannot create the trace file (trace.txt) that DOWNLOAD_TRACE names.\n"
                "A symbolic link: it is never written through.\n" +
                    kRefusedAdvice},
        Refusal{"NoPermission", "/var/trace.txt", 13,
                "Error: Cannot create the trace file (/var/trace.txt) that DOWNLOAD_TRACE "
                "names.\nPermission denied\n" +
                    kRefusedAdvice},
        Refusal{"Empty", "", std::nullopt,
                "Error: DOWNLOAD_TRACE is set but empty; set it to the name of the trace file, "
                "or unset it to run without a trace.\n"},
        Refusal{"TheLifItself", "lib.lif", std::nullopt,
                "Error: DOWNLOAD_TRACE names the file lib.lif, which is the LIF file lib.lif "
                "that this run reads; name another file for the trace.\n"},
        Refusal{"ControlCharacters", "t\x1b[2J", 2,
                "Error: Cannot create the trace file (t\\x1B[2J) that DOWNLOAD_TRACE names.\n"
                "No such file or directory\n" +
                    kRefusedAdvice}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(RunTrace, AStalledDownloadShowsTheTimeOutTheWaitAndTheRestart) {
  TracedRun run;
  run.Set("fault M silent_after 2 1");
  const ProgramResult result = run.RunTapped({"/F", "lib.lif", "/M"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::vector<TraceRecord> records = ParseTrace(run.Trace());
  const std::size_t stalled = Find(records, "download-stalled");
  ASSERT_LT(stalled + 3, records.size()) << run.Trace();
  EXPECT_EQ(records[stalled].values,
            (std::map<std::string, std::string>{{"board", "M"}, {"attempt", "1"}}));
  // The board fell silent: the port's minute went by empty, and the character read ran out.
  EXPECT_EQ(records[stalled - 3].kind, "rx-none");
  EXPECT_EQ(records[stalled - 3].values.at("ms"), "60000");
  EXPECT_EQ(records[stalled - 1].kind, "read-timeout");
  EXPECT_EQ(records[stalled - 1].values.at("reason"), "time");
  EXPECT_EQ(records[stalled + 1].line.substr(14), "sleep ms=6000");
  EXPECT_EQ(records[stalled + 2].line.substr(14), "download-restart board=M");
  EXPECT_EQ(records[stalled + 3].kind, "tx");
  EXPECT_TRUE(records[stalled + 3].texts.at(0).starts_with("DL M ")) << records[stalled + 3].line;
  EXPECT_EQ(records[stalled + 2].micros - records[stalled].micros, 6000000);
  EXPECT_EQ(Find(records, "download-failed"), records.size());
  EXPECT_EQ(records[Find(records, "board-end")].values.at("result"), "ok");
  EXPECT_EQ(SentBytes(records, FromLif), run.fake.serial.written);
}

TEST(RunTrace, ADownloadThatStallsTwiceShowsBothAndTheBoardsFailure) {
  TracedRun run;
  run.Set("fault S3 silent_after 2");
  const ProgramResult result = run.RunTapped({"/F", "lib.lif", "/S3"});
  ASSERT_EQ(result.exitCode, 2) << result.output;
  const std::vector<TraceRecord> records = ParseTrace(run.Trace());
  const std::size_t first = Find(records, "download-stalled", "attempt", "1");
  const std::size_t second = Find(records, "download-stalled", "attempt", "2");
  ASSERT_LT(first, second);
  EXPECT_EQ(records[first + 2].line.substr(14), "download-restart board=S3");
  ASSERT_LT(second + 3, records.size());
  EXPECT_EQ(records[second + 1].line.substr(14), "download-failed board=S3");
  // The board is left by the disconnect, so that the closing commands reach the library.
  EXPECT_EQ(records[second + 2].line.substr(14), "tx \"CO 0\\r\\n\"");
  // The pause after every board, whatever its outcome, then the board's end.
  const std::size_t end = Find(records, "board-end", {}, {}, second);
  ASSERT_LT(end, records.size());
  EXPECT_EQ(records[end - 1].line.substr(14), "sleep ms=1000");
  EXPECT_EQ(records[end].line.substr(14), "board-end board=S3 result=stalled");
  EXPECT_EQ(records.back().line.substr(14), "exit code=2");
}

TEST(RunTrace, AnInterruptedRunShowsTheSignalSendsNothingAfterItAndEndsWithItsCode) {
  TracedRun run;
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"DL S3", 200, 2};
  const ProgramResult result = run.RunTapped({"/F", "lib.lif", "/O"});
  ASSERT_EQ(result.exitCode, 130) << result.output;
  const std::vector<TraceRecord> records = ParseTrace(run.Trace());
  const std::size_t stop = Find(records, "stop");
  ASSERT_LT(stop, records.size()) << run.Trace();
  EXPECT_EQ(records[stop].values.at("signal"), "2");
  EXPECT_EQ(Find(records, "tx", {}, {}, stop), records.size()) << "nothing sent after the stop";
  EXPECT_EQ(Find(records, "tx-data", {}, {}, stop), records.size());
  EXPECT_LT(Find(records, "board-end", "result", "interrupted", stop), records.size());
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[records.size() - 2].kind, "close");
  EXPECT_EQ(records.back().line.substr(14), "exit code=130");
  EXPECT_EQ(RecordsOf(records, "stop").size(), 1u);
  EXPECT_EQ(ReceivedBytes(records), run.tap->delivered);
  // Nothing that did not happen: the read the stop ended is no stall, so there is no pause, no
  // restart and no failure of the board, neither in the trace nor on the console.
  for (std::size_t i = stop; i < records.size(); ++i) {
    EXPECT_FALSE(records[i].kind.starts_with("download-")) << records[i].line;
    EXPECT_NE(records[i].kind, "sleep") << records[i].line;
  }
  EXPECT_NE(result.output.find("Update Board S3 interrupted.\nInterrupted by test signal 2 "
                               "while board 'S3' was being written"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("failed."), std::string::npos) << result.output;
}

// The 6 s pause before a stalled download starts again, cut short by a request to stop: the trace
// says how long it lasted, and the restart that did not happen is not there.
TEST(RunTrace, AStopDuringThePauseBeforeARestartShowsHowLongThePauseLasted) {
  fake::Micros pauseStart{0};
  {
    TracedRun probe;
    probe.Set("fault S3 silent_after 2 1");
    ASSERT_EQ(probe.RunTapped({"/F", "lib.lif", "/S3"}).exitCode, 0);
    const std::vector<TraceRecord> records = ParseTrace(probe.Trace());
    const std::size_t stalled = Find(records, "download-stalled");
    ASSERT_LT(stalled + 1, records.size());
    ASSERT_EQ(records[stalled + 1].line.substr(14), "sleep ms=6000");
    // The trace counts from the port's opening, which was at virtual time 0.
    pauseStart = fake::Micros{records[stalled + 1].micros};
  }
  TracedRun run;
  run.Set("fault S3 silent_after 2 1");
  run.fake.clock.StopAt(pauseStart + std::chrono::milliseconds(2500), 2);
  const ProgramResult result = run.RunTapped({"/F", "lib.lif", "/S3"});
  EXPECT_EQ(result.exitCode, 130) << result.output;
  const std::vector<TraceRecord> records = ParseTrace(run.Trace());
  const std::size_t stalled = Find(records, "download-stalled");
  ASSERT_LT(stalled + 3, records.size()) << run.Trace();
  EXPECT_EQ(records[stalled + 1].line.substr(14), "sleep ms=2500 asked=6000");
  EXPECT_EQ(records[stalled + 2].line.substr(14), "stop signal=2");
  EXPECT_EQ(records[stalled + 3].line.substr(14), "board-end board=S3 result=interrupted");
  EXPECT_EQ(Find(records, "download-restart"), records.size());
  EXPECT_EQ(Occurrences(run.fake.serial.written, "DL S3 "), 1u);
  EXPECT_TRUE(result.output.ends_with(
      "Update Board S3 interrupted.\nInterrupted by test signal 2 while board 'S3' was being "
      "written: its download did not finish.\n" +
      std::string("Board 'S3' may hold part of the new image, whose version text may already read "
                  "as current: a run that asks the board's version first could skip it.\n"
                  "Write it again without that question: download /F lib.lif /S3\n"
                  "Nothing more was sent to the library, nor \"SS 0\" and the Run command if "
                  "they had not gone yet. Run download again to carry out what is left.\n")))
      << result.output;
}

}  // namespace
}  // namespace dl::test
