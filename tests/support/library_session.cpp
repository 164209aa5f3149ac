/*
 * Runs the built programs against libsim in a temporary directory. SimulatedLibrary starts libsim
 * in the background, with its link, transcript and report paths inside the directory, and waits
 * for the link to appear. RunDownloadOn and RunLibinfoOn each run a program to its end with
 * DOWNLOAD_COM1 set to that link. RunAgainstLibsim chains these steps: start libsim, run download,
 * stop libsim for its report, then read the log if there is one. The other functions pick out or
 * drop lines of captured text by how they begin.
 */
#include "support/library_session.h"

#include <filesystem>
#include <utility>

namespace dl::test {

namespace {

using namespace std::chrono_literals;

ProcessOptions LibsimOptions(const TempDir& dir, const std::vector<std::string>& settings) {
  ProcessOptions options;
  options.args = {"--link",   dir / "com1",      "--transcript", dir / "transcript.txt",
                  "--report", dir / "report.txt"};
  // Each setting becomes its own --set pair, in the order given.
  for (const std::string& setting : settings)
    options.args.insert(options.args.end(), {"--set", setting});
  return options;
}

}  // namespace

SimulatedLibrary::SimulatedLibrary(const TempDir& dir, const std::vector<std::string>& settings)
    : dir_(dir), link_(dir / "com1"), process_(LibsimBinary(), LibsimOptions(dir, settings)) {
  // ready_ ends false if libsim exits, or if 5 s pass, before the link exists.
  ready_ = process_.WaitForPath(link_, 5s);
}

std::string SimulatedLibrary::StopAndReport() {
  // libsim is stopped first, because it writes its report only when it stops.
  process_.Stop();
  return dir_.Read("report.txt");
}

std::string SimulatedLibrary::Transcript() const {
  return dir_.Read("transcript.txt");
}

ProcessResult RunDownloadOn(const SimulatedLibrary& library, const TempDir& dir,
                            std::vector<std::string> args, std::chrono::milliseconds timeout,
                            std::optional<std::string> input,
                            std::vector<std::pair<std::string, std::string>> env) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = std::move(env);
  // Appended after `env`, so in the child it replaces any DOWNLOAD_COM1 inherited from the test's
  // own environment.
  options.env.emplace_back("DOWNLOAD_COM1", library.link());
  options.workingDirectory = dir.path();
  options.timeout = timeout;
  options.stdinText = std::move(input);
  return RunProcess(DownloadBinary(), options);
}

ProcessResult RunLibinfoOn(const SimulatedLibrary& library, const TempDir& dir,
                           std::vector<std::string> args) {
  ProcessOptions options;
  options.args = std::move(args);
  options.env = {{"DOWNLOAD_COM1", library.link()}};
  options.workingDirectory = dir.path();
  options.timeout = std::chrono::seconds(60);
  return RunProcess(LibinfoBinary(), options);
}

LibraryRun RunAgainstLibsim(const TempDir& dir, const std::vector<std::string>& settings,
                            std::vector<std::string> args, std::chrono::milliseconds timeout,
                            std::optional<std::string> input,
                            std::vector<std::pair<std::string, std::string>> env) {
  LibraryRun run;
  SimulatedLibrary library(dir, settings);
  run.libsimReady = library.ready();
  // If libsim never served the line, download is not run and `download` keeps its default values.
  if (!run.libsimReady) {
    run.libsimOutput = library.Output();
    return run;
  }
  run.download =
      RunDownloadOn(library, dir, std::move(args), timeout, std::move(input), std::move(env));
  run.report = library.StopAndReport();
  run.libsimOutput = library.Output();
  // `log` stays empty when download wrote no log file.
  if (std::filesystem::exists(dir / "DL_ApplOutput.txt")) run.log = dir.Read("DL_ApplOutput.txt");
  return run;
}

std::string ReportLine(const std::string& report, const std::string& start) {
  const std::vector<std::string> lines = LinesStartingWith(report, start);
  // Only the first matching line is returned, even when several begin with `start`.
  return lines.empty() ? std::string() : lines.front();
}

std::string WithoutLines(const std::string& output, const std::string& start) {
  std::string kept;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    // The end includes the '\n', so kept lines keep their line ends. A last line without one is
    // still kept or dropped like the others.
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string_view line(output.data() + at, end - at);
    if (!line.starts_with(start)) kept += line;
    at = end;
  }
  return kept;
}

std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& start) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < output.size()) {
    std::size_t end = output.find('\n', at);
    // Lines are split only at '\n', so a CR before it stays in the line. A final '\n' gives no
    // empty last line, because `at` then equals the size and the loop stops.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(at, end - at);
    if (line.starts_with(start)) found.push_back(line);
    at = end + 1;
  }
  return found;
}

}  // namespace dl::test
