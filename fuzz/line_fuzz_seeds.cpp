// Writes the starting corpus of the line fuzz target into the directory named first, and makes
// the working corpus directory named second if it is missing (what earlier runs found there is
// kept).
//
// Each seed is a whole run of a request list against the simulated library, recorded as the
// library's side of the line: what the host took after each of its writes, and how long it waited
// for each byte. Every seed is then replayed against the program, which must write exactly what
// it wrote to the library, so a seed starts the fuzzer on a real exchange.
//
// A few seeds cut such a run short after one of the host's writes and then say one text for ever
// (a loop), so that the fuzzer starts from far ends that never go silent too; their runs must
// still end, with an exit code the program gives.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "download/download_main.h"
#include "library_model.h"
#include "line_cases.h"
#include "line_script.h"
#include "platform/fake/fake_platform.h"
#include "seed_directories.h"

namespace {

using dl::fake::Micros;
using dl::fuzz::LineCase;

// Passes the library's bytes on and writes them down in the script format.
class RecordingPeer final : public dl::fake::SerialPeer {
 public:
  explicit RecordingPeer(dl::fake::SerialPeer& library) : library_(library) {}

  void Receive(std::span<const std::uint8_t> bytes, Micros now) override {
    library_.Receive(bytes, now);
    script_.WaitForWrite();
    lastWrite_ = now;
  }
  std::optional<Micros> NextByteAt(Micros now) override { return library_.NextByteAt(now); }
  std::uint8_t TakeByte(Micros now) override {
    const std::uint8_t b = library_.TakeByte(now);
    script_.Byte(b, SinceLast(now));
    lastTaken_ = now;
    return b;
  }
  bool HungUp(Micros now) override {
    const bool gone = library_.HungUp(now);
    if (gone && !hungUp_) {
      script_.HangUp(SinceLast(now));
      hungUp_ = true;
    }
    return gone;
  }

  const std::vector<std::uint8_t>& script() const { return script_.bytes(); }

 private:
  std::uint32_t SinceLast(Micros now) const {
    const Micros from = std::max(lastWrite_, lastTaken_);
    const auto us = (now - from).count();
    return us <= 0 ? 0 : static_cast<std::uint32_t>((us + 999) / 1000);
  }

  dl::fake::SerialPeer& library_;
  dl::fuzz::ScriptWriter script_;
  Micros lastWrite_{0};
  Micros lastTaken_{0};
  bool hungUp_ = false;
};

struct Seed {
  const char* caseName;
  std::vector<std::string> scenario;
};

// A run against the library as it comes, cut after the host's first write that begins with
// `after`; from there the far end says `loop` for ever. (Far ends that talk for ever are seeded
// this way, not recorded whole: a recording holds all the talk up to the program's bound.)
struct LoopSeed {
  const char* caseName;
  std::string after;
  std::string loop;
};

const std::vector<Seed>& Seeds() {
  static const std::vector<Seed> seeds{
      {"main", {}},
      {"main", {"echo off", "hashes 1", "checksum before"}},
      {"main", {"fault M rb_wrong_echo nth 12"}},
      {"main", {"fault M rb_babble_value 40000 nth 3"}},
      {"main", {"fault M silent_after 1 1", "block 0x100"}},
      {"main", {"ver_silent always", "main_no_connect until_reboot"}},
      {"main", {"fault M hang_up_after 1"}},
      {"defaults",
       {"block 0x4000", "app M 5.03.0012 0xf1ff", "app P 5.03.0012 0xffff",
        "app S 5.03.0012 0xf0ff", "app S2 5.03.0011 0xf0ff", "serial LS0000123"}},
      // Sled 1 keeps its 0xF5FF; sleds 2 and 3 get the request's 0xF0FF, one over 0xFFFF.
      {"defaults",
       {"block 0x4000", "app M 5.03.0012 0xf1ff", "app D 5.03.0012 0xf1ff",
        "app P 5.03.0012 0xffff", "app S 5.03.0012 0xf0ff", "app S1 5.03.0011 0xf5ff",
        "app S2 5.03.0011 0xf0ff", "app S3 5.03.0011 0xffff"}},
      {"display_sled_identity_blocks", {"block 0x4000", "checksum image", "short_hex on"}},
      {"display_sled_identity_blocks", {"block 0x4000", "app S2 5.03.0011 0xffff"}},
      {"own_sleds_picker", {"block 0x4000", "checksum none", "boards M D P S1 S2"}},
      {"boot_then_main", {}},
      {"identity_changes", {"app S3 5.03.0011 0xffff", "fault S3 wf_ignored nth 1"}},
      {"own_boot_no_identity_check", {"block 0x4000", "fault S1 beyond_end_at 2"}},
      {"tiny_own_image", {"fault S4 repeat_at 2", "odd_lines 2"}},
  };
  return seeds;
}

const std::vector<LoopSeed>& LoopSeeds() {
  static const std::vector<LoopSeed> seeds{
      {"main", "ver", "a line of noise, said for ever\r\n"},
      {"main", "DL ", "#"},
      {"main", "DL ", "SB M  00000000 00000400 \r\n"},
      {"defaults", "RB ", ">RB 10123 1"},
  };
  return seeds;
}

const LineCase* FindCase(std::string_view name, std::uint8_t& index) {
  const auto cases = dl::fuzz::LineCases();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].name == name) {
      index = static_cast<std::uint8_t>(i);
      return &cases[i];
    }
  }
  return nullptr;
}

// One run of the case against `peer`; what the host wrote, and the exit code.
std::vector<std::string> Run(const LineCase& c, dl::fake::SerialPeer& peer, int* code = nullptr) {
  dl::fake::FakePlatform fake;
  dl::fuzz::PutFiles(c, fake.files);
  fake.serial.peer = &peer;
  const std::vector<std::string> args = dl::fuzz::ArgumentsOf(c);
  const int exitCode = dl::DownloadMain(fake.Get(), args, dl::fuzz::OptionsOf(c));
  if (code != nullptr) *code = exitCode;
  return fake.serial.writes;
}

// The length of `script` up to and including its `writes`-th wait for a write (its marks read as
// the format says, so that no mark's argument is taken for a mark); the whole when it has fewer.
std::size_t ThroughWrite(const std::vector<std::uint8_t>& script, std::size_t writes) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == dl::fuzz::kDelayMark) {
      i += 2;
    } else if (script[i] == dl::fuzz::kLiteralMark) {
      i += 1;
    } else if (script[i] == dl::fuzz::kWaitMark && ++seen == writes) {
      return i + 1;
    }
  }
  return script.size();
}

// The recorded run cut after the host's first write that begins with `after`, then `loop` for
// ever.
std::vector<std::uint8_t> WithLoop(const std::vector<std::uint8_t>& script,
                                   const std::vector<std::string>& writes, const LoopSeed& seed) {
  std::size_t write = 0;
  while (write < writes.size() && !writes[write].starts_with(seed.after))
    ++write;
  std::vector<std::uint8_t> looped(
      script.begin(),
      script.begin() + static_cast<std::ptrdiff_t>(ThroughWrite(script, write + 1)));
  dl::fuzz::ScriptWriter tail;
  tail.LoopFromHere();
  for (const char c : seed.loop)
    tail.Byte(static_cast<std::uint8_t>(c), 0);
  looped.insert(looped.end(), tail.bytes().begin(), tail.bytes().end());
  return looped;
}

// Runs the request list `caseName` against a simulated library set up by `scenarioLines`, keeps
// what that library said as a fuzzing input, checks that this input alone replays the same run and
// writes it as the next seed file. With `loop`, the recording is cut short and its end said for
// ever. False after a message.
bool WriteRecordedSeed(const std::filesystem::path& seeds, int& number, const char* caseName,
                       const std::vector<std::string>& scenarioLines, const LoopSeed* loop) {
  std::uint8_t index = 0;
  const LineCase* c = FindCase(caseName, index);
  if (c == nullptr) {
    std::fprintf(stderr, "line_fuzz_seeds: no request list named %s\n", caseName);
    return false;
  }
  dl::sim::Scenario scenario;
  for (const std::string& line : scenarioLines) {
    const std::string problem = dl::sim::ApplyScenarioLine(scenario, line);
    if (!problem.empty()) {
      std::fprintf(stderr, "line_fuzz_seeds: %s\n", problem.c_str());
      return false;
    }
  }
  dl::sim::LibraryModel library(scenario);
  RecordingPeer recorder(library);
  const std::vector<std::string> recorded = Run(*c, recorder);

  std::vector<std::uint8_t> input{index};
  const std::vector<std::uint8_t> script =
      loop == nullptr ? recorder.script() : WithLoop(recorder.script(), recorded, *loop);
  input.insert(input.end(), script.begin(), script.end());
  dl::fuzz::ScriptPeer replay(dl::fuzz::ParseScript(std::span(input).subspan(1)));
  int code = -1;
  const std::vector<std::string> replayed = Run(*c, replay, &code);
  if (loop == nullptr && replayed != recorded) {
    std::fprintf(stderr, "line_fuzz_seeds: the run of seed %d (%s) does not replay\n", number,
                 caseName);
    return false;
  }
  if (code < 0 || code > 2) {
    std::fprintf(stderr, "line_fuzz_seeds: the run of seed %d (%s) ended with exit code %d\n",
                 number, caseName, code);
    return false;
  }
  const std::string name =
      "seed" + std::to_string(number++) + "_" + caseName + (loop != nullptr ? "_loop" : "");
  if (!dl::fuzz::WriteSeed("line_fuzz_seeds", seeds / name, input)) return false;
  std::printf("%s: %zu bytes, %zu host writes\n", name.c_str(), input.size(), replayed.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path seeds;
  if (!dl::fuzz::PrepareSeedDirectories("line_fuzz_seeds", argc, argv, seeds)) return 1;
  int number = 0;
  for (const Seed& seed : Seeds()) {
    if (!WriteRecordedSeed(seeds, number, seed.caseName, seed.scenario, nullptr)) return 1;
  }
  for (const LoopSeed& seed : LoopSeeds()) {
    if (!WriteRecordedSeed(seeds, number, seed.caseName, {}, &seed)) return 1;
  }
  return 0;
}
