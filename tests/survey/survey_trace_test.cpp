// libinfo --trace in virtual time: the trace holds the survey's bytes both ways and its exit code,
// the survey itself is the same with it as without it, and a trace file that cannot be used ends
// the program before the port is opened.
#include <gtest/gtest.h>

#include "support/trace_line.h"
#include "survey_harness.h"

namespace dl::test {
namespace {

// The text written to survey.trace, or an empty string if nothing was written to it.
std::string TraceOf(const SurveyRun& run) {
  const auto it = run.fake.files.written.find("survey.trace");
  return it == run.fake.files.written.end() ? std::string() : it->second;
}

// SentBytes callback that supplies no image for any letter; a survey sends no image data, which
// the empty tx-data list confirms.
std::vector<std::uint8_t> NoImage(char /*letter*/) {
  return {};
}

// Two runs with the same settings, one traced and one not; output, errors, virtual time and serial
// bytes must all match, so tracing has no effect on the survey.
TEST(SurveyTrace, HoldsTheSurveysBytesAndExitCodeAndChangesNothingElse) {
  SurveyRun traced;
  SurveyRun plain;
  for (SurveyRun* run : {&traced, &plain})
    run->Set("app M 5.03.0012");
  const SurveyResult with = traced.Run({"--lif", "lib.lif", "--trace", "survey.trace"});
  const SurveyResult without = plain.Run({"--lif", "lib.lif"});
  ASSERT_EQ(with.exitCode, 0) << with.errors;
  EXPECT_EQ(with.output, without.output);
  EXPECT_EQ(with.errors, without.errors);
  EXPECT_EQ(with.took, without.took);
  EXPECT_EQ(traced.fake.serial.written, plain.fake.serial.written);

  const std::string trace = TraceOf(traced);
  ASSERT_TRUE(trace.starts_with("# libinfo wire trace, format 1\n")) << trace.substr(0, 100);
  const std::vector<TraceRecord> records = ParseTrace(trace);
  ASSERT_GE(records.size(), 3u);
  // The first 14 characters of each record line are dropped so that only the record's own text is
  // compared.
  EXPECT_EQ(records.front().line.substr(14), "open \"COM1\"");
  EXPECT_EQ(records[records.size() - 2].kind, "close");
  EXPECT_EQ(records.back().line.substr(14), "exit code=0");
  // The bytes rebuilt from the trace equal every byte written to the fake serial port.
  EXPECT_EQ(SentBytes(records, NoImage), traced.fake.serial.written);
  EXPECT_TRUE(RecordsOf(records, "tx-data").empty());
  EXPECT_FALSE(traced.fake.files.open.contains("survey.trace")) << "closed at the end";
}

// The same stop as in the survey run tests: one stop record with signal 2, and the trace ends with
// exit code 130.
TEST(SurveyTrace, OfAnInterruptedSurveyShowsTheSignalAndItsExitCode) {
  SurveyRun run;
  run.fake.serial.stopAfterWriting = fake::FakeSerialPorts::StopAfterWriting{"CO P \r\n", 4, 2};
  const SurveyResult result = run.Run({"--trace", "survey.trace"});
  ASSERT_EQ(result.exitCode, 130) << result.errors;
  const std::vector<TraceRecord> records = ParseTrace(TraceOf(run));
  ASSERT_EQ(RecordsOf(records, "stop").size(), 1u) << TraceOf(run);
  EXPECT_EQ(RecordsOf(records, "stop").front().values.at("signal"), "2");
  EXPECT_EQ(records.back().line.substr(14), "exit code=130");
}

// The library's line, watched: what the trace file holds at the moment the host writes a text.
class TraceWatchingPeer final : public fake::SerialPeer {
 public:
  // Forwards every call to the simulated library and takes one snapshot of the trace file when the
  // host writes exactly when_ in a single write; the !snapshot check keeps only the first match.
  TraceWatchingPeer(fake::SerialPeer& library, const SurveyRun& run, std::string when)
      : library_(library), run_(run), when_(std::move(when)) {}

  void Receive(std::span<const std::uint8_t> bytes, fake::Micros now) override {
    if (std::string(bytes.begin(), bytes.end()) == when_ && !snapshot) snapshot = TraceOf(run_);
    library_.Receive(bytes, now);
  }
  std::optional<fake::Micros> NextByteAt(fake::Micros now) override {
    return library_.NextByteAt(now);
  }
  std::uint8_t TakeByte(fake::Micros now) override { return library_.TakeByte(now); }

  std::optional<std::string> snapshot;

 private:
  fake::SerialPeer& library_;
  const SurveyRun& run_;
  std::string when_;
};

// A survey that is killed leaves the trace up to its last board: it is written out after each.
TEST(SurveyTrace, IsWrittenOutAfterEachBoard) {
  SurveyRun run;
  // The model is made by hand so that the watching peer can sit between the serial port and it;
  // LibinfoMain is called directly with the peer in place.
  run.model = std::make_unique<sim::LibraryModel>(run.scenario);
  TraceWatchingPeer peer(*run.model, run, "CO P \r\n");
  run.fake.serial.peer = &peer;
  fake::FakeTerminal errors;
  const std::vector<std::string> args{"libinfo", "--trace", "survey.trace"};
  ASSERT_EQ(LibinfoMain(run.fake.Get(), errors, args), 0) << errors.output;
  ASSERT_TRUE(peer.snapshot);
  const std::vector<TraceRecord> records = ParseTrace(*peer.snapshot);
  const std::vector<TraceRecord> ends = RecordsOf(records, "board-end");
  // When "CO P" goes out, M and D have each ended with their board-end record, but the trace has
  // no exit record yet, so it was written out part-way through the survey.
  ASSERT_EQ(ends.size(), 2u) << *peer.snapshot;
  EXPECT_EQ(ends[0].line.substr(14), "board-end board=M result=read");
  EXPECT_EQ(ends[1].line.substr(14), "board-end board=D result=read");
  EXPECT_TRUE(RecordsOf(records, "exit").empty()) << "the survey is still going";
  // What was written out is where the whole trace begins.
  EXPECT_TRUE(TraceOf(run).starts_with(*peer.snapshot));
}

// name is the case's name; args is the command line; createFailure, when set, is the error code
// the fake returns on creating survey.trace; errors is the exact expected standard-error text.
struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::optional<std::uint32_t> createFailure;
  std::string errors;
};

void PrintTo(const Refusal& c, std::ostream* out) {
  *out << c.name;
}

class RefusedSurveyTrace : public testing::TestWithParam<Refusal> {};

// Each refusal exits 1 with nothing on standard output, no serial open, and the LIF file's bytes
// untouched and never written.
TEST_P(RefusedSurveyTrace, EndsWithOneBeforeThePortIsOpened) {
  const Refusal& c = GetParam();
  SurveyRun run;
  // A copy of the LIF's bytes, taken before the run, to compare with afterwards.
  const std::vector<std::uint8_t> lif = run.fake.files.files["lib.lif"];
  // Error text the fake system gives for the symbolic-link code, quoted back in the SymbolicLink
  // refusal.
  run.fake.system.errorTexts[platform::kErrorSymbolicLink] =
      "A symbolic link: it is never written through.";
  if (c.createFailure) run.fake.files.createFailures["survey.trace"] = *c.createFailure;
  // Makes the fake file system treat "./lib.lif" as the same file as "lib.lif", which the
  // TheLifByAnotherName case relies on.
  run.fake.files.sameFileAs["./lib.lif"] = "lib.lif";
  const SurveyResult result = run.Run(c.args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.errors, c.errors);
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.fake.files.files["lib.lif"], lif);
  EXPECT_FALSE(run.fake.files.written.contains("lib.lif"));
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedSurveyTrace,
    testing::Values(
        Refusal{"SymbolicLink",
                {"--trace", "survey.trace"},
                platform::kErrorSymbolicLink,
                "libinfo: cannot create the trace file survey.trace: A symbolic link: it is never "
                "written through.\n"},
        Refusal{"NoPermission",
                {"--trace", "survey.trace"},
                13,
                "libinfo: cannot create the trace file survey.trace: Permission denied\n"},
        Refusal{"TheLif",
                {"--lif", "lib.lif", "--trace", "lib.lif"},
                std::nullopt,
                "libinfo: --trace lib.lif names the LIF file lib.lif; name another file for the "
                "trace\n"},
        Refusal{"TheLifByAnotherName",
                {"--lif", "lib.lif", "--trace", "./lib.lif"},
                std::nullopt,
                "libinfo: --trace ./lib.lif names the LIF file lib.lif; name another file for the "
                "trace\n"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dl::test
