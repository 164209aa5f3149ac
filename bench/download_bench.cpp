// The whole download of one image as an operator runs it: build/download against build/libsim on
// a pseudo-terminal, once with the line paced at 38400 bit/s and once unpaced.
//
// Paced, the run can be no faster than the bytes that crossed the line: ten bits each at
// 38400 bit/s, both directions added up (the wire-time bound). Its wall time is set against that
// bound, and what lies between the two is taken apart from libsim's transcript: the waits the
// program must make, the host's answering, libsim's own answering and pacing. Unpaced, the line
// costs nothing, so the download process's CPU time and peak memory are the host's own cost; the
// CPU time is set against the wire time of the same bytes.
//
//   build/download_bench                    1 MiB image, unpaced (5 runs) and paced (1 run)
//   build/download_bench --quick            the same with a 64 KiB image
//   build/download_bench --unpaced          only the unpaced runs (seconds)
//   build/download_bench --trace both       each run with and without the wire trace, in turn
//   build/download_bench --help             every option
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// Ten bits a byte (start, eight data, stop) at 38400 bit/s.
constexpr double kByteMicros = 10.0 * 1e6 / 38400.0;
// What the program waits after each board's download, whatever the result.
constexpr double kPauseAfterBoardSeconds = 1.0;
// A quiet line longer than this is listed on its own in the paced report.
constexpr std::int64_t kLongGapMicros = 100000;

// The simulated library while it serves, so that a failure does not leave it behind.
pid_t servingLibrary = -1;

[[noreturn]] void Fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "download_bench: %s\n", message.c_str());
  if (servingLibrary > 0) kill(servingLibrary, SIGTERM);
  std::exit(1);
}

// ---- options -----------------------------------------------------------------------------------

struct Options {
  std::uint64_t size = 1024 * 1024;
  unsigned unpacedRuns = 5;
  unsigned pacedRuns = 1;
  std::optional<unsigned> block;    // the board's own block size; libsim's default otherwise
  fs::path programs;                // where download and libsim are
  std::optional<fs::path> keep;     // leave the work files here
  bool libsimRealTime = true;       // libsim at the host's real-time priority, where allowed
  std::vector<bool> traced{false};  // the runs' settings of the wire trace, taken in turn
};

constexpr std::string_view kUsage = R"(Usage: download_bench [options]

Downloads an own image into drive sled S1 of the simulated library with the real programs
(download /C1 /S1<image> /A against libsim on a pseudo-terminal) and reports:
  unpaced (throttle off): the download process's CPU time and peak memory, and the CPU time as a
    share of the wire time of the same bytes;
  paced (throttle on, 38400 bit/s): the wall time against the wire-time bound (every byte that
    crossed the line, both ways, ten bits each), with and without the waits the program must
    make, and where the rest of the time went.
The paced run of 1 MiB takes about five minutes.

Options:
  --size BYTES       image size (default 1M; K and M suffixes, 0x for hexadecimal; at most
                     1500000, the longest own image the program takes)
  --quick            --size 64K
  --unpaced          only the unpaced runs
  --paced            only the paced runs
  --runs N           unpaced runs (default 5; their spread is reported)
  --paced-runs N     paced runs (default 1)
  --block N          the board's own block size (libsim's default 0x400 otherwise)
  --programs DIR     where download and libsim are (default: beside this program)
  --keep DIR         leave the image, transcripts, reports, console output and traces in DIR
  --libsim-normal    leave libsim at normal priority (by default it gets the real-time
                     priority download asks for, where the system allows it, so that on a
                     busy machine the stand-in for the hardware is not what runs late)
  --trace off|on|both
                     download without the wire trace (default), with it (DOWNLOAD_TRACE set to
                     a file in the work directory), or each run both ways one after the other,
                     reported side by side, so that both see the same load on the machine
  --help             this text
)";

std::uint64_t ParseCount(const std::string& option, const std::string& text) {
  std::string digits = text;
  std::uint64_t unit = 1;
  if (!digits.empty() && (digits.back() == 'K' || digits.back() == 'k')) unit = 1024;
  if (!digits.empty() && (digits.back() == 'M' || digits.back() == 'm')) unit = 1024 * 1024;
  if (unit != 1) digits.pop_back();
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits.c_str(), &end, 0);
  if (digits.empty() || *end != '\0' || errno != 0 || digits[0] == '-')
    Fail(option + " needs a number, not \"" + text + "\"");
  return value * unit;
}

fs::path OwnDirectory() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) Fail("cannot find this program's own path: " + error.message());
  return self.parent_path();
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  options.programs = OwnDirectory();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(arg + " needs a value (try --help)");
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage.data(), stdout);
      std::exit(0);
    } else if (arg == "--size") {
      options.size = ParseCount(arg, value());
    } else if (arg == "--quick") {
      options.size = 64 * 1024;
    } else if (arg == "--unpaced") {
      options.pacedRuns = 0;
    } else if (arg == "--paced") {
      options.unpacedRuns = 0;
    } else if (arg == "--runs") {
      options.unpacedRuns = static_cast<unsigned>(ParseCount(arg, value()));
    } else if (arg == "--paced-runs") {
      options.pacedRuns = static_cast<unsigned>(ParseCount(arg, value()));
    } else if (arg == "--block") {
      options.block = static_cast<unsigned>(ParseCount(arg, value()));
    } else if (arg == "--programs") {
      options.programs = value();
    } else if (arg == "--keep") {
      options.keep = value();
    } else if (arg == "--libsim-normal") {
      options.libsimRealTime = false;
    } else if (arg == "--trace") {
      const std::string setting = value();
      if (setting == "off") {
        options.traced = {false};
      } else if (setting == "on") {
        options.traced = {true};
      } else if (setting == "both") {
        options.traced = {false, true};
      } else {
        Fail("--trace takes off, on or both, not \"" + setting + "\"");
      }
    } else {
      Fail("unknown option " + arg + " (try --help)");
    }
  }
  if (options.size == 0 || options.size > 1500000)
    Fail("--size must lie between 1 and 1500000 bytes");
  return options;
}

// ---- processes ---------------------------------------------------------------------------------

struct Spawn {
  std::vector<std::string> args;  // the program first
  fs::path directory;
  fs::path output;  // standard output and standard error
  std::vector<std::string> env;
};

pid_t Start(const Spawn& spawn) {
  std::vector<char*> argv;
  for (const std::string& arg : spawn.args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(spawn.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
        chdir(spawn.directory.c_str()) != 0)
      _exit(127);
    for (const std::string& entry : spawn.env)
      putenv(const_cast<char*>(entry.c_str()));
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

struct Ended {
  int status = 0;
  rusage usage{};
};

Ended Reap(pid_t pid) {
  Ended ended;
  while (wait4(pid, &ended.status, 0, &ended.usage) < 0) {
    if (errno != EINTR) Fail(std::string("wait4: ") + std::strerror(errno));
  }
  return ended;
}

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string LoadAverage() {
  std::string text = ReadFile("/proc/loadavg");
  const std::size_t third = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i)
      at = text.find(' ', at + 1);
    return at;
  }();
  return third == std::string::npos ? text : text.substr(0, third);
}

// ---- the simulated library ---------------------------------------------------------------------

class Library {
 public:
  Library(const Options& options, const fs::path& work, const std::string& name, bool paced)
      : link_(work / (name + ".com1")),
        transcript_(work / (name + ".transcript")),
        report_(work / (name + ".report")) {
    Spawn spawn;
    spawn.args = {(options.programs / "libsim").string(),
                  "--link",
                  link_.string(),
                  "--transcript",
                  transcript_.string(),
                  "--report",
                  report_.string(),
                  "--set",
                  paced ? "throttle on" : "throttle off"};
    if (options.block) {
      spawn.args.push_back("--set");
      spawn.args.push_back("block " + std::to_string(*options.block));
    }
    spawn.directory = work;
    spawn.output = work / (name + ".libsim-output");
    pid_ = Start(spawn);
    servingLibrary = pid_;
    if (options.libsimRealTime) {
      sched_param param{};
      param.sched_priority = sched_get_priority_min(SCHED_RR);
      realTime_ = sched_setscheduler(pid_, SCHED_RR, &param) == 0;
    }
    const auto limit = SteadyClock::now() + std::chrono::seconds(10);
    while (!fs::exists(link_)) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        servingLibrary = -1;
        Fail("libsim ended before serving: " + ReadFile(spawn.output));
      }
      if (SteadyClock::now() > limit) Fail("libsim made no link " + link_.string());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Its greeting goes out before any host is there; let it pass before the clock starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  ~Library() { Stop(); }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Ends it; it writes its report on the way out.
  void Stop() {
    if (pid_ < 0) return;
    kill(pid_, SIGTERM);
    Reap(pid_);
    pid_ = -1;
    servingLibrary = -1;
  }

  const fs::path& link() const { return link_; }
  const fs::path& transcript() const { return transcript_; }
  const fs::path& report() const { return report_; }
  bool realTime() const { return realTime_; }

 private:
  fs::path link_;
  fs::path transcript_;
  fs::path report_;
  pid_t pid_ = -1;
  bool realTime_ = false;
};

// ---- libsim's transcript -----------------------------------------------------------------------

struct Record {
  std::int64_t at = 0;  // microseconds since libsim started
  bool fromHost = false;
  std::uint64_t bytes = 0;
};

// Bytes in a transcript text: \r, \n, \t, \\ and \" stand for one byte, \xHH for one.
std::uint64_t EscapedLength(std::string_view text) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count)
    i += text[i] != '\\' ? 1 : (i + 1 < text.size() && text[i + 1] == 'x' ? 4 : 2);
  return count;
}

struct Transcript {
  std::vector<Record> records;  // bytes that reached the other end, in the order recorded
  // Bytes the line lost (none on a clean line); they took their time on it all the same.
  std::uint64_t lostToLibrary = 0;
  std::uint64_t lostToHost = 0;
};

Transcript ReadTranscript(const fs::path& path) {
  std::ifstream in(path);
  if (!in) Fail("cannot read " + path.string());
  Transcript transcript;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    long long seconds = 0;
    long long micros = 0;
    int used = 0;
    if (std::sscanf(line.c_str(), " %lld.%lld %n", &seconds, &micros, &used) != 2) continue;
    const std::string_view rest = std::string_view(line).substr(static_cast<std::size_t>(used));
    const std::size_t open = rest.find('"');
    const std::size_t close = rest.rfind('"');
    if (open == std::string_view::npos || close <= open) continue;  // a note
    const std::string_view tag = rest.substr(0, open);
    const std::uint64_t bytes = EscapedLength(rest.substr(open + 1, close - open - 1));
    if (tag.find("no host") != std::string_view::npos) continue;  // never on a line
    if (tag.find("lost on the line") != std::string_view::npos) {
      (tag.starts_with("H>L") ? transcript.lostToLibrary : transcript.lostToHost) += bytes;
      continue;
    }
    transcript.records.push_back({seconds * 1000000 + micros, tag.starts_with("H>L"), bytes});
  }
  return transcript;
}

// The run's share of the line: from the host's first byte on (libsim greets before any host is
// there).
struct LineCount {
  std::uint64_t toLibrary = 0;
  std::uint64_t toHost = 0;
  std::uint64_t Total() const { return toLibrary + toHost; }
  double WireSeconds() const { return static_cast<double>(Total()) * kByteMicros / 1e6; }
};

std::vector<Record> RunRecords(const Transcript& transcript) {
  const auto first = std::find_if(transcript.records.begin(), transcript.records.end(),
                                  [](const Record& r) { return r.fromHost; });
  return std::vector<Record>(first, transcript.records.end());
}

LineCount CountLine(const Transcript& transcript) {
  LineCount count;
  for (const Record& r : RunRecords(transcript))
    (r.fromHost ? count.toLibrary : count.toHost) += r.bytes;
  count.toLibrary += transcript.lostToLibrary;
  count.toHost += transcript.lostToHost;
  return count;
}

struct Gap {
  double micros = 0;
  double at = 0;  // seconds since libsim started
  bool hostEnded = false;
};

// Where the run's time went on the line. Each direction is modelled as libsim paces it: the
// host's bytes pass one after the other from the moment libsim read them; libsim's bytes are
// written when they have passed, so a chunk written at t was on the line just before t. The
// union of both is the line's busy time; a quiet stretch is the host's when the host's byte ends
// it (it was answering or waiting), libsim's when libsim's byte ends it.
struct Timeline {
  double spanSeconds = 0;  // host's first byte to the last byte of the run
  double busySeconds = 0;
  std::vector<Gap> gaps;
};

Timeline BuildTimeline(const Transcript& transcript) {
  struct Interval {
    double start;
    double end;
    bool fromHost;
  };
  std::vector<Interval> intervals;
  double hostEnd = 0;
  double libraryEnd = 0;
  for (const Record& r : RunRecords(transcript)) {
    const double length = static_cast<double>(r.bytes) * kByteMicros;
    const double at = static_cast<double>(r.at);
    if (r.fromHost) {
      const double start = std::max(at, hostEnd);
      hostEnd = start + length;
      intervals.push_back({start, hostEnd, true});
    } else {
      const double start = std::max(at - length, libraryEnd);
      libraryEnd = start + length;
      intervals.push_back({start, libraryEnd, false});
    }
  }
  Timeline timeline;
  if (intervals.empty()) return timeline;
  std::stable_sort(intervals.begin(), intervals.end(),
                   [](const Interval& a, const Interval& b) { return a.start < b.start; });
  double cursor = intervals.front().start;
  double busy = 0;
  for (const Interval& i : intervals) {
    if (i.start > cursor) {
      timeline.gaps.push_back({i.start - cursor, cursor / 1e6, i.fromHost});
      cursor = i.start;
    }
    if (i.end > cursor) {
      busy += i.end - cursor;
      cursor = i.end;
    }
  }
  timeline.spanSeconds = (cursor - intervals.front().start) / 1e6;
  timeline.busySeconds = busy / 1e6;
  return timeline;
}

// ---- the image and the check of what arrived ---------------------------------------------------

std::uint32_t Crc32(const std::string& bytes) {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k)
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes)
    crc = table[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// The board S1 keeps its personality 0xf0ff; an image that carries the same value is what the
// board holds afterwards, byte for byte, so libsim's CRC of the written range must be the image's.
void MakeImage(const Options& options, const fs::path& work, const fs::path& image) {
  Spawn spawn;
  spawn.args = {(options.programs / "libsim").string(),
                "--make-image",
                image.string(),
                "--board",
                "S1",
                "--personality",
                "0xf0ff",
                "--size",
                std::to_string(options.size)};
  spawn.directory = work;
  spawn.output = work / "make-image.output";
  const Ended ended = Reap(Start(spawn));
  if (ExitCode(ended.status) != 0) Fail("libsim --make-image failed: " + ReadFile(spawn.output));
}

// Checks from libsim's report that S1 now holds the image; returns the download line.
std::string CheckArrived(const fs::path& report, const std::string& image) {
  const std::string text = ReadFile(report);
  std::istringstream lines(text);
  std::string line;
  std::string download;
  std::string range;
  while (std::getline(lines, line)) {
    if (line.starts_with("board S1 download ")) download = line;
    if (line.starts_with("board S1 range ")) range = line;
  }
  if (download.find(" complete") == std::string::npos)
    Fail("libsim did not see a complete download into S1 (" + report.string() + ")");
  char crc[16];
  std::snprintf(crc, sizeof crc, "0x%08" PRIx32, Crc32(image));
  if (range.find("length " + std::to_string(image.size()) + " crc32 " + crc) == std::string::npos)
    Fail("S1 does not hold the image: \"" + range + "\", the image has CRC " + crc);
  return download.substr(std::strlen("board S1 "));
}

// ---- one run -----------------------------------------------------------------------------------

struct Run {
  double wallSeconds = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  long peakKib = 0;
  int boardsUpdated = 0;  // UpdateBoard calls, each followed by the program's pause
  LineCount line;
  Timeline timeline;
  std::string download;  // libsim's report line of the download
  std::string load;      // load average when the run began
  bool hostRealTime = false;
  bool libsimRealTime = false;
  bool traced = false;
  std::uint64_t traceBytes = 0;  // the wire trace's size, when it was on
  double CpuSeconds() const { return userSeconds + systemSeconds; }
};

Run RunOnce(const Options& options, const fs::path& work, const fs::path& image,
            const std::string& imageBytes, const std::string& name, bool paced, bool traced) {
  Run run;
  Library library(options, work, name, paced);
  Spawn spawn;
  spawn.args = {(options.programs / "download").string(), "/C1", "/S1" + image.filename().string(),
                "/A"};
  spawn.directory = work;
  spawn.output = work / (name + ".console");
  spawn.env = {"DOWNLOAD_COM1=" + library.link().string()};
  const fs::path trace = work / (name + ".trace");
  if (traced) spawn.env.push_back("DOWNLOAD_TRACE=" + trace.string());
  run.traced = traced;
  run.load = LoadAverage();
  const auto start = SteadyClock::now();
  const Ended ended = Reap(Start(spawn));
  run.wallSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
  library.Stop();
  const std::string console = ReadFile(spawn.output);
  if (ExitCode(ended.status) != 0)
    Fail("download ended with status " + std::to_string(ExitCode(ended.status)) + ":\n" + console);
  // download says so when the system refuses it real-time scheduling.
  run.hostRealTime = console.find("Cannot set priority class") == std::string::npos;
  run.libsimRealTime = library.realTime();
  run.userSeconds = Seconds(ended.usage.ru_utime);
  run.systemSeconds = Seconds(ended.usage.ru_stime);
  run.peakKib = ended.usage.ru_maxrss;
  for (std::size_t at = console.find("Updating board "); at != std::string::npos;
       at = console.find("Updating board ", at + 1))
    ++run.boardsUpdated;
  run.download = CheckArrived(library.report(), imageBytes);
  if (traced) {
    std::error_code error;
    run.traceBytes = fs::file_size(trace, error);
    if (error) Fail("download wrote no trace " + trace.string());
  }
  const Transcript transcript = ReadTranscript(library.transcript());
  run.line = CountLine(transcript);
  run.timeline = BuildTimeline(transcript);
  return run;
}

// ---- the report --------------------------------------------------------------------------------

std::string Grouped(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

struct Spread {
  double median = 0;
  double min = 0;
  double max = 0;
};

template <typename Get>
Spread SpreadOf(const std::vector<Run>& runs, Get get) {
  std::vector<double> values;
  for (const Run& run : runs)
    values.push_back(get(run));
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

std::string Show(const Spread& s, const char* format, double scale = 1) {
  char text[160];
  std::string f = std::string(format) + " (min " + format + ", max " + format + ")";
  std::snprintf(text, sizeof text, f.c_str(), s.median * scale, s.min * scale, s.max * scale);
  return text;
}

void PrintSetting(const Run& run) {
  std::printf("  libsim saw              %s\n", run.download.c_str());
  std::printf("  scheduling              download %s, libsim %s\n",
              run.hostRealTime ? "real-time" : "normal (real-time refused)",
              run.libsimRealTime ? "real-time" : "normal");
  if (run.traced) {
    std::printf("  wire trace              on: %s bytes\n", Grouped(run.traceBytes).c_str());
  } else {
    std::printf("  wire trace              off\n");
  }
}

void PrintLine(const Run& run) {
  std::printf("  bytes on the line       %s to the library, %s to the host, %s in all\n",
              Grouped(run.line.toLibrary).c_str(), Grouped(run.line.toHost).c_str(),
              Grouped(run.line.Total()).c_str());
  std::printf("  wire-time bound         %.3f s (ten bits a byte at 38400 bit/s, both ways)\n",
              run.line.WireSeconds());
}

void ReportUnpaced(const std::vector<Run>& runs) {
  std::printf("\nunpaced (libsim throttle off), %zu run%s; load average at each start:",
              runs.size(), runs.size() == 1 ? "" : "s");
  for (const Run& run : runs)
    std::printf(" [%s]", run.load.c_str());
  std::printf("\n");
  PrintSetting(runs.front());
  PrintLine(runs.front());
  const Spread cpu = SpreadOf(runs, [](const Run& r) { return r.CpuSeconds(); });
  const Spread user = SpreadOf(runs, [](const Run& r) { return r.userSeconds; });
  const Spread system = SpreadOf(runs, [](const Run& r) { return r.systemSeconds; });
  const Spread share =
      SpreadOf(runs, [](const Run& r) { return r.CpuSeconds() / r.line.WireSeconds(); });
  const Spread peak = SpreadOf(runs, [](const Run& r) { return static_cast<double>(r.peakKib); });
  const Spread wall = SpreadOf(runs, [](const Run& r) { return r.wallSeconds; });
  std::printf("  host CPU (user+system)  %s\n", Show(cpu, "%.4f s").c_str());
  std::printf("    user                  %s\n", Show(user, "%.4f s").c_str());
  std::printf("    system                %s\n", Show(system, "%.4f s").c_str());
  std::printf("  host CPU / wire time    %s   goal: well under 1 %%\n",
              Show(share, "%.3f %%", 100).c_str());
  std::printf("  host peak RSS           %s\n", Show(peak, "%.0f KiB").c_str());
  std::printf("  wall time               %s, %.3f s of it the program's pause after the board\n",
              Show(wall, "%.3f s").c_str(), runs.front().boardsUpdated * kPauseAfterBoardSeconds);
}

void ReportPaced(const Run& run) {
  std::printf(
      "\npaced (libsim throttle on, 38400 bit/s); load average at the start [%s], at the "
      "end [%s]\n",
      run.load.c_str(), LoadAverage().c_str());
  PrintSetting(run);
  PrintLine(run);
  const double wire = run.line.WireSeconds();
  const double waits = run.boardsUpdated * kPauseAfterBoardSeconds;
  std::printf("  wall time               %.3f s (download's start to its end)\n", run.wallSeconds);
  std::printf("  ratio                   %.4f   goal: at or below 1.01\n", run.wallSeconds / wire);
  std::printf(
      "  required waits          %.3f s (the 1000 ms pause after each board's download: "
      "%d)\n",
      waits, run.boardsUpdated);
  std::printf("  ratio without them      %.4f\n", (run.wallSeconds - waits) / wire);
  if (wire < 200)
    std::printf("  (a short image: the fixed waits weigh heavily; the goal is set for 1 MiB)\n");

  const Timeline& t = run.timeline;
  double hostQuiet = 0;
  double libraryQuiet = 0;
  std::vector<double> hostGaps;
  std::vector<double> libraryGaps;
  for (const Gap& g : t.gaps) {
    (g.hostEnded ? hostQuiet : libraryQuiet) += g.micros / 1e6;
    (g.hostEnded ? hostGaps : libraryGaps).push_back(g.micros);
  }
  const auto describe = [](std::vector<double> gaps) {
    if (gaps.empty()) return std::string("none");
    std::sort(gaps.begin(), gaps.end());
    char text[160];
    std::snprintf(text, sizeof text, "%zu stretches, median %.0f us, 99th %.0f us, longest %.0f us",
                  gaps.size(), gaps[gaps.size() / 2], gaps[gaps.size() * 99 / 100], gaps.back());
    return std::string(text);
  };
  std::printf("  where the %.3f s beyond the bound went (libsim's transcript):\n",
              run.wallSeconds - wire);
  std::printf("    host, before its first byte and after its last   %8.3f s\n",
              run.wallSeconds - t.spanSeconds);
  std::printf(
      "    line quiet until the host's byte came             %8.3f s  (%.3f s of it the "
      "required waits)\n",
      hostQuiet, std::min(hostQuiet, waits));
  std::printf("      %s\n", describe(hostGaps).c_str());
  std::printf("    line quiet until libsim's byte came               %8.3f s\n", libraryQuiet);
  std::printf("      %s\n", describe(libraryGaps).c_str());
  std::printf("    both ways at once (the bound counts them twice)   %8.3f s\n",
              t.busySeconds - wire);
  // libsim paces from a poll with whole milliseconds and writes what has passed in one go, so the
  // host gets a request's last byte a little after the line would have brought it.
  std::printf("  host's own ratio        %.4f (without the required waits and libsim's lateness)\n",
              (run.wallSeconds - waits - libraryQuiet) / wire);
  std::printf("  quiet stretches over %lld ms:\n", static_cast<long long>(kLongGapMicros / 1000));
  for (const Gap& g : t.gaps) {
    if (g.micros <= static_cast<double>(kLongGapMicros)) continue;
    std::printf("    %9.3f s at %.3f s of libsim's transcript, until %s's byte\n", g.micros / 1e6,
                g.at, g.hostEnded ? "the host" : "libsim");
  }
  std::printf("  host CPU %.3f s (user %.3f, system %.3f), peak RSS %ld KiB\n", run.CpuSeconds(),
              run.userSeconds, run.systemSeconds, run.peakKib);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  for (const char* program : {"download", "libsim"}) {
    if (access((options.programs / program).c_str(), X_OK) != 0)
      Fail("no program " + (options.programs / program).string() +
           " (build it, or use --programs)");
  }
  fs::path work;
  if (options.keep) {
    work = fs::absolute(*options.keep);
    fs::create_directories(work);
  } else {
    std::string name = (fs::temp_directory_path() / "download_bench.XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) Fail(std::string("mkdtemp: ") + std::strerror(errno));
    work = name;
  }
  // The program takes an own image's name relative to its working directory.
  const fs::path image = work / "s1.img";
  MakeImage(options, work, image);
  const std::string imageBytes = ReadFile(image);

  std::printf("download_bench: %s-byte own image into drive sled S1 (download /C1 /S1s1.img /A)\n",
              Grouped(options.size).c_str());
  std::printf("  programs %s/{download,libsim}; %u processors\n", options.programs.c_str(),
              std::thread::hardware_concurrency());
  std::fflush(stdout);

  // With the trace both ways, the runs alternate, so that a change in the machine's load falls on
  // both alike.
  const auto runName = [&](const char* kind, unsigned i, bool traced) {
    return std::string(kind) + std::to_string(i + 1) +
           (options.traced.size() > 1 ? (traced ? "-traced" : "-plain") : "");
  };
  if (options.unpacedRuns > 0) {
    std::vector<std::vector<Run>> runs(options.traced.size());
    for (unsigned i = 0; i < options.unpacedRuns; ++i) {
      for (std::size_t t = 0; t < options.traced.size(); ++t)
        runs[t].push_back(RunOnce(options, work, image, imageBytes,
                                  runName("unpaced", i, options.traced[t]), false,
                                  options.traced[t]));
    }
    for (const std::vector<Run>& group : runs)
      ReportUnpaced(group);
    std::fflush(stdout);
  }
  for (unsigned i = 0; i < options.pacedRuns; ++i) {
    for (const bool traced : options.traced) {
      std::printf(
          "\npaced run %u of %u%s: about %.0f s of line time ...\n", i + 1, options.pacedRuns,
          options.traced.size() > 1 ? (traced ? ", with the trace" : ", without the trace") : "",
          static_cast<double>(options.size) * 1.06 * kByteMicros / 1e6 + 1);
      std::fflush(stdout);
      ReportPaced(
          RunOnce(options, work, image, imageBytes, runName("paced", i, traced), true, traced));
      std::fflush(stdout);
    }
  }
  if (options.keep) {
    std::printf("\nthe image, transcripts, reports, console output and traces are in %s\n",
                work.c_str());
  } else {
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  return 0;
}
