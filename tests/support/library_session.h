// Whole runs of the built download program against the built simulated library: libsim serves a
// scenario on a pseudo-terminal linked into a temporary directory, download runs there with
// DOWNLOAD_COM1 naming the link, and once libsim is stopped its report says what the boards hold.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/process.h"

namespace dl::test {

// libsim on its pseudo-terminal, linked at `dir`/com1, with its report and transcript in `dir`.
class SimulatedLibrary {
 public:
  // `settings` are scenario lines, each passed with --set ("app M 5.03.0012").
  SimulatedLibrary(const TempDir& dir, const std::vector<std::string>& settings);
  SimulatedLibrary(const SimulatedLibrary&) = delete;
  SimulatedLibrary& operator=(const SimulatedLibrary&) = delete;

  // True once the link is there, that is once libsim serves the line.
  bool ready() const { return ready_; }
  const std::string& link() const { return link_; }
  // What libsim has said so far (for failure messages).
  std::string Output() { return process_.Output(); }
  // Stops libsim (it writes its report then) and returns the report; empty if none was written.
  std::string StopAndReport();
  std::string Transcript() const;

 private:
  const TempDir& dir_;
  std::string link_;
  BackgroundProcess process_;
  bool ready_ = false;
};

// One run of download in `dir` (its working directory, where the log file goes) on the library's
// line as COM1. Standard input is closed unless `input` is given; `env` adds to its environment
// (DOWNLOAD_TRACE, say).
ProcessResult RunDownloadOn(const SimulatedLibrary& library, const TempDir& dir,
                            std::vector<std::string> args,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30),
                            std::optional<std::string> input = std::nullopt,
                            std::vector<std::pair<std::string, std::string>> env = {});

// One run of libinfo in `dir` on the library's line as COM1, standard input closed.
ProcessResult RunLibinfoOn(const SimulatedLibrary& library, const TempDir& dir,
                           std::vector<std::string> args);

// What one run left behind: download's output and exit code, libsim's report, the log file.
struct LibraryRun {
  ProcessResult download;
  std::string report;
  std::optional<std::string> log;  // DL_ApplOutput.txt, when the run made one
  std::string libsimOutput;
  bool libsimReady = false;
};

// Starts libsim with `settings`, runs download with `args` (and `env`) in `dir`, stops libsim.
LibraryRun RunAgainstLibsim(const TempDir& dir, const std::vector<std::string>& settings,
                            std::vector<std::string> args,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30),
                            std::optional<std::string> input = std::nullopt,
                            std::vector<std::pair<std::string, std::string>> env = {});

// The report's line that begins with `start` (without its line end), or an empty text.
std::string ReportLine(const std::string& report, const std::string& start);

// `output` without the lines that begin with `start` (the block lines of a download, say).
std::string WithoutLines(const std::string& output, const std::string& start);

// The lines of `output` that begin with `start`, each without its line end.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& start);

}  // namespace dl::test
