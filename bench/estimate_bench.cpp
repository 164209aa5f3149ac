// libinfo's estimate of a download's time against the download itself: build/libinfo surveys a
// library of build/libsim paced at 38400 bit/s and says how long `download /F lib.lif` would take;
// build/download then does it on the same library, and the wall time is set against the estimate.
//
// The library: the main board already runs the LIF's revision (asked, then skipped), drive sled 6
// is absent (its slot refused), the display, picker and sleds 1 to 5 get the LIF's images. Each
// image is of the size given (64 KiB unless told; at least as large as its chain needs: the picker
// and sleds load at 0x4000, and their chain lies behind 0x10120), so that the images, the
// requests around them and the fixed waits all weigh in.
//
//   build/estimate_bench                  64 KiB images (about three minutes)
//   build/estimate_bench --quick          the smallest images (about two minutes)
//   build/estimate_bench --size BYTES     images of that size, or as small as they can be
//   build/estimate_bench --block BYTES    the boards ask for blocks of that size (default 1024)
//   build/estimate_bench --runs N         N surveys and downloads, each on a fresh library
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

struct Options {
  std::uint32_t size = 64 * 1024;
  std::uint32_t block = 1024;
  unsigned runs = 1;
};

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "estimate_bench: %s\n", message.c_str());
  std::exit(1);
}

std::uint32_t Number(const std::string& option, const char* value) {
  char* end = nullptr;
  const unsigned long number = std::strtoul(value, &end, 10);
  if (*value == '\0' || *end != '\0' || number == 0 || number > 1024 * 1024)
    Fail(option + " wants a number from 1 to 1048576, not '" + value + "'");
  return static_cast<std::uint32_t>(number);
}

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--quick") {
      options.size = 1;
    } else if (arg == "--size" && hasValue) {
      options.size = Number(arg, argv[++i]);
    } else if (arg == "--block" && hasValue) {
      options.block = Number(arg, argv[++i]);
    } else if (arg == "--runs" && hasValue) {
      options.runs = Number(arg, argv[++i]);
    } else {
      Fail("usage: estimate_bench [--quick] [--size BYTES] [--block BYTES] [--runs N]");
    }
  }
  return options;
}

// The usual LIF, each board's image grown to `size` bytes where it is smaller (its chain still
// reports 5.03.0012).
std::vector<std::uint8_t> LifOfSize(std::uint32_t size) {
  dl::lif::LifDescription description = dl::test::LibraryLif();
  std::uint32_t seed = 1;
  for (dl::lif::EntryDescription& entry : description.entries) {
    for (const auto& [prefix, letter] : {std::pair{"main", 'M'}, std::pair{"display", 'D'},
                                         std::pair{"picker", 'P'}, std::pair{"drivsled", 'S'}}) {
      if (!entry.name.starts_with(prefix) || entry.data.size() >= size) continue;
      entry.data = dl::test::SizedImage(letter, size, "5.03.0012", seed++);
    }
  }
  return dl::lif::BuildLif(description);
}

// The document libinfo wrote after its progress lines.
json Document(const std::string& output) {
  const std::size_t start = output.starts_with("{") ? 0 : output.find("\n{");
  if (start == std::string::npos) return json::value_t::discarded;
  return json::parse(output.substr(start), nullptr, false);
}

double Seconds(SteadyClock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

struct Result {
  double estimate = 0;
  double measured = 0;
  std::uint64_t bytes = 0;
  std::size_t boards = 0;
};

Result RunOnce(const Options& options) {
  dl::test::TempDir dir;
  dir.Write("lib.lif", dl::test::AsText(LifOfSize(options.size)));
  dl::test::SimulatedLibrary library(dir, {"throttle on", "app M 5.03.0012", "absent S6",
                                           "block " + std::to_string(options.block)});
  if (!library.ready()) Fail("libsim did not start: " + library.Output());

  dl::test::ProcessOptions survey;
  survey.args = {"--lif", "lib.lif", "--json"};
  survey.env = {{"DOWNLOAD_COM1", library.link()}};
  survey.workingDirectory = dir.path();
  survey.timeout = 120s;
  const dl::test::ProcessResult surveyed = dl::test::RunProcess(dl::test::LibinfoBinary(), survey);
  const json document = Document(surveyed.output);
  if (surveyed.exitCode != 0 || document.is_discarded() ||
      !document["lif"]["downloadEstimate"].is_object())
    Fail("libinfo gave no estimate:\n" + surveyed.output);
  Result result;
  result.estimate = document["lif"]["downloadEstimate"]["seconds"].get<double>();
  result.bytes = document["lif"]["downloadEstimate"]["bytes"].get<std::uint64_t>();
  result.boards = document["lif"]["downloadEstimate"]["boards"].get<std::size_t>();

  const SteadyClock::time_point start = SteadyClock::now();
  const dl::test::ProcessResult download =
      dl::test::RunDownloadOn(library, dir, {"/C1", "/Flib.lif"}, 30min);
  result.measured = Seconds(SteadyClock::now() - start);
  // Exit code 2: sled 6 is absent, and the download counts its board as failed.
  if (download.exitCode != 0 && download.exitCode != 2)
    Fail("download ended with exit code " + std::to_string(download.exitCode) + ":\n" +
         download.output.substr(download.output.size() -
                                std::min<std::size_t>(download.output.size(), 2000)));
  const std::string report = library.StopAndReport();
  std::size_t written = 0;
  for (std::size_t at = report.find(" download DL "); at != std::string::npos;
       at = report.find(" download DL ", at + 1))
    ++written;
  if (written != result.boards)
    Fail("the estimate counts " + std::to_string(result.boards) + " boards, the download wrote " +
         std::to_string(written));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  std::printf(
      "libinfo's estimate against download, paced at 38400 bit/s: images of %u bytes or "
      "more (as large as their chains need), blocks of %u bytes\n",
      static_cast<unsigned>(options.size), static_cast<unsigned>(options.block));
  std::printf("%4s  %6s  %9s  %11s  %11s  %8s\n", "run", "boards", "bytes", "estimate s",
              "measured s", "error");
  double worst = 0;
  for (unsigned run = 1; run <= options.runs; ++run) {
    const Result result = RunOnce(options);
    const double error = (result.estimate - result.measured) / result.measured;
    if (std::abs(error) > std::abs(worst)) worst = error;
    std::printf("%4u  %6zu  %9llu  %11.1f  %11.1f  %+7.1f%%\n", run, result.boards,
                static_cast<unsigned long long>(result.bytes), result.estimate, result.measured,
                100 * error);
    std::fflush(stdout);
  }
  std::printf("largest error %+.1f%% (the estimate over the measured time, minus one)\n",
              100 * worst);
  return 0;
}
