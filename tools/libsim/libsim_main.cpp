// libsim: the simulated library served on a pseudo-terminal. See libsim --help.
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library_model.h"
#include "platform/posix/posix_parts.h"
#include "program_options.h"
#include "pty_server.h"
#include "transcript.h"

namespace {

using namespace dl::sim;

// Makes `path` a symbolic link to `target`. An existing link there is replaced; anything else is
// left alone and refused.
bool MakeLink(const std::string& path, const std::string& target, std::string& error) {
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    if (!S_ISLNK(info.st_mode)) {
      error = path + " exists and is not a symbolic link";
      return false;
    }
    unlink(path.c_str());
  }
  if (symlink(target.c_str(), path.c_str()) != 0) {
    error = "cannot make the link " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Removes the link only if it still leads to our slave (another libsim may have taken the name).
void RemoveLink(const std::string& path, const std::string& target) {
  char buffer[4096];
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)) == target) unlink(path.c_str());
}

const char* EndName(ServeEnd end) {
  switch (end) {
    case ServeEnd::kSignal:
      return "stopped by a signal";
    case ServeEnd::kIdle:
      return "the host was idle";
    case ServeEnd::kExitCommand:
      return "the exit command was answered";
    case ServeEnd::kHungUp:
      return "hung up the line as the scenario says";
    case ServeEnd::kError:
      return "failed";
  }
  return "?";
}

// The platform's files: read and written only as regular files, never through a symbolic link.
struct Files {
  dl::platform::PosixFileSystem files;
  dl::platform::PosixSystem system;

  std::string Why(std::uint32_t error) {
    const dl::platform::ErrorText text = system.ErrorTextFor(error);
    return text.found ? text.text : "error " + std::to_string(error);
  }
};

int WriteImage(const ProgramOptions& options, Files& files) {
  const auto image = BuildBoardImage(options.image);
  // Written whole or not at all, and never through a link: the name is replaced, not what a link
  // there leads to.
  if (const std::uint32_t error = files.files.ReplaceWhole(options.imageFile, *image); error != 0) {
    std::fprintf(stderr, "libsim: cannot write %s: %s\n", options.imageFile.c_str(),
                 files.Why(error).c_str());
    return 1;
  }
  std::printf("libsim: wrote %s: %zu bytes for 0x%08x\n", options.imageFile.c_str(), image->size(),
              options.image.loadAddress);
  return 0;
}

// The files a run writes, made before it serves anything: a run whose report could not be
// written at its end would have been for nothing. None of them may be a file the run reads, nor
// the other one.
int OpenOutputs(const ProgramOptions& options, Files& files, Transcript& transcript,
                std::unique_ptr<dl::platform::WritableFile>& report) {
  const auto scenario =
      options.scenarioFile.empty() ? std::nullopt : files.files.IdentityOf(options.scenarioFile);
  if (!options.transcript.empty()) {
    if (scenario && files.files.IdentityOf(options.transcript) == scenario) {
      std::fprintf(stderr, "libsim: the transcript %s is the scenario file\nTry libsim --help.\n",
                   options.transcript.c_str());
      return 2;
    }
    if (const std::uint32_t error = transcript.Open(files.files, options.transcript); error != 0) {
      std::fprintf(stderr, "libsim: cannot write the transcript %s: %s\n",
                   options.transcript.c_str(), files.Why(error).c_str());
      return 1;
    }
  }
  if (!options.report.empty()) {
    const auto existing = files.files.IdentityOf(options.report);
    const auto transcriptFile =
        options.transcript.empty() ? std::nullopt : files.files.IdentityOf(options.transcript);
    if (existing && (existing == scenario || existing == transcriptFile)) {
      std::fprintf(stderr, "libsim: the report %s is the %s\nTry libsim --help.\n",
                   options.report.c_str(), existing == scenario ? "scenario file" : "transcript");
      return 2;
    }
    std::uint32_t error = 0;
    report = files.files.CreateExclusive(options.report, error);
    if (!report) {
      std::fprintf(stderr, "libsim: cannot write the report %s: %s\n", options.report.c_str(),
                   files.Why(error).c_str());
      return 1;
    }
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  Files files;
  ProgramOptions options;
  const std::string usageError = ParseProgramOptions(args, options, files.files, files.system);
  if (!usageError.empty()) {
    std::fprintf(stderr, "libsim: %s\nTry libsim --help.\n", usageError.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(ProgramHelp().c_str(), stdout);
    return 0;
  }
  if (!options.imageFile.empty()) return WriteImage(options, files);

  Transcript transcript;
  std::unique_ptr<dl::platform::WritableFile> reportFile;
  if (const int code = OpenOutputs(options, files, transcript, reportFile); code != 0) return code;

  // SIGTERM and SIGINT arrive through a descriptor the serving loop polls, so the run finishes
  // cleanly between two bytes.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  const int signalFd = signalfd(-1, &stops, SFD_CLOEXEC);
  if (signalFd < 0) {
    std::fprintf(stderr, "libsim: signalfd: %s\n", std::strerror(errno));
    return 1;
  }

  std::string error;
  PseudoTerminal pty;
  if (!pty.Open(error)) {
    std::fprintf(stderr, "libsim: %s\n", error.c_str());
    return 1;
  }
  LibraryModel model(options.scenario);
  std::printf("libsim: serving %s\n", pty.slave().c_str());
  if (!options.link.empty()) {
    if (!MakeLink(options.link, pty.slave(), error)) {
      std::fprintf(stderr, "libsim: %s\n", error.c_str());
      return 1;
    }
    std::printf("libsim: linked %s -> %s\n", options.link.c_str(), pty.slave().c_str());
  }
  std::fflush(stdout);

  const ServeEnd end =
      Serve(pty, signalFd, model, transcript, {options.idleExitSeconds, options.exitAfter}, error);
  if (!options.link.empty()) RemoveLink(options.link, pty.slave());
  close(signalFd);
  if (end == ServeEnd::kError) std::fprintf(stderr, "libsim: %s\n", error.c_str());
  std::printf("libsim: %s\n", EndName(end));

  const std::string report = model.Report();
  if (!reportFile) {
    std::fputs(report.c_str(), stdout);
  } else if (!reportFile->Write(report)) {
    std::fprintf(stderr, "libsim: cannot write the report %s\n", options.report.c_str());
    return 1;
  }
  return end == ServeEnd::kError ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  return Run(std::vector<std::string>(argv + 1, argv + argc));
}
