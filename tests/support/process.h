// Runs the built programs from tests: one-shot runs with captured output and exit code, and
// servers (the simulated library) that run in the background until stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dl::test {

// Where the build put the programs.
std::string DownloadBinary();
std::string LibinfoBinary();
std::string LiftoolBinary();
std::string LibsimBinary();

struct ProcessOptions {
  std::vector<std::string> args;                         // without the program itself
  std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) ours
  std::optional<std::string> stdinText;                  // nullopt: standard input closed
  std::string workingDirectory;                          // empty: ours
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct ProcessResult {
  int exitCode = -1;   // -1 when it did not end by itself (killed at the time-out or by a signal)
  std::string output;  // standard output and standard error, interleaved as written
  bool timedOut = false;
};

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options);

// A program that runs beside the test until Stop() or destruction (SIGTERM, then SIGKILL).
class BackgroundProcess {
 public:
  BackgroundProcess(const std::string& program, const ProcessOptions& options);
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // Waits until `path` exists (for example a link the server makes when it is ready).
  bool WaitForPath(const std::string& path, std::chrono::milliseconds limit);
  // Waits for it to end by itself; returns its exit code, or -1 after the limit (it is then
  // killed).
  int Wait(std::chrono::milliseconds limit);
  // Ends it (SIGTERM, then SIGKILL) and returns its exit code, or -1 when a signal ended it.
  int Stop();
  // Sends `signal` to the program alone (not to what it started), as a terminal's Ctrl-C would.
  void Signal(int signal);
  // Everything it has written so far (standard output and standard error).
  std::string Output();
  // Waits until `text` has appeared in its output (which shows that what it writes into a pipe
  // is not held back); false after the limit, or once it has ended without writing it.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit);

 private:
  int Reap(bool block);
  void Drain();

  pid_t pid_ = -1;
  int outputFd_ = -1;
  std::string output_;
  std::optional<int> exitCode_;
};

// A fresh empty directory below the system's temporary directory, removed with its contents when
// the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace dl::test
