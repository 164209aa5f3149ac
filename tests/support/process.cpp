/*
 * Starts the built programs as child processes for tests and collects what they write. Spawn forks
 * a child in its own process group, with standard output and error on one pipe and standard input
 * fed from a second. RunProcess reads that pipe until it ends or the time-out passes, and kills
 * the whole group on time-out. BackgroundProcess keeps the pipe non-blocking and gathers output
 * with Drain whenever it polls. Its Reap caches the exit code, and its Stop ends the group with
 * SIGTERM, then SIGKILL after 5 s. TempDir makes a fresh directory and removes it with everything
 * in it.
 */
#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef DL_BUILD_DIR
#error "DL_BUILD_DIR must name the build directory"
#endif

// The test's own environment, which is copied into each child's.
extern char** environ;

namespace dl::test {

// The paths are fixed at compile time from DL_BUILD_DIR; the build stops if the macro is not
// defined.
std::string DownloadBinary() {
  return std::string(DL_BUILD_DIR) + "/download";
}
std::string LibinfoBinary() {
  return std::string(DL_BUILD_DIR) + "/libinfo";
}
std::string LiftoolBinary() {
  return std::string(DL_BUILD_DIR) + "/liftool";
}
std::string LibsimBinary() {
  return std::string(DL_BUILD_DIR) + "/libsim";
}

namespace {

using Clock = std::chrono::steady_clock;

// Forks and execs `program`; its standard output and error go to a pipe whose read end is
// returned, its standard input is a pipe fed with `stdinText` (or closed at once).
pid_t Spawn(const std::string& program, const ProcessOptions& options, int& outputFd) {
  int out[2];
  int in[2];
  // O_CLOEXEC keeps the pipe ends out of the program that runs. dup2 gives the child copies on 0,
  // 1 and 2 that are not close-on-exec.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");

  // argv and envp are built before fork, so the child only sets up descriptors and execs. argv[0]
  // is the program path.
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : argStrings)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string key = entry.substr(0, entry.find('='));
    bool replaced = false;
    // An inherited variable that `options.env` also names is dropped; the value from the options
    // is appended below instead.
    for (const auto& [k, v] : options.env)
      replaced = replaced || k == key;
    if (!replaced) envStrings.push_back(entry);
  }
  for (const auto& [k, v] : options.env)
    envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStrings)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  // Parent and child both set the group, so it exists whichever of them runs first. kill(-pid)
  // then reaches the program and any children that stay in its group.
  if (pid > 0) setpgid(pid, pid);
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    // Exit code 126 reports a failed chdir, and 127 a failed exec.
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
      _exit(126);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  close(in[0]);
  // All of the input is written before any output is read. Closing the write end afterwards gives
  // the child end of input, at once when no input was given.
  if (options.stdinText) {
    const std::string& text = *options.stdinText;
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(in[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
  close(in[1]);
  outputFd = out[0];
  return pid;
}

// Appends what is readable on `fd` within `waitMs`; false once the pipe has reached its end.
bool ReadSome(int fd, std::string& into, int waitMs) {
  pollfd p{fd, POLLIN, 0};
  // A poll that times out or fails counts as the pipe still being open.
  if (poll(&p, 1, waitMs) <= 0) return true;
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  // A read of 0 is the end of the pipe, once every writer has closed it.
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

int DecodeStatus(int status) {
  // A process ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options) {
  ProcessResult result;
  int fd = -1;
  const pid_t pid = Spawn(program, options, fd);
  const auto deadline = Clock::now() + options.timeout;
  bool open = true;
  // Reads in polls of 50 ms until the output ends or the deadline passes.
  while (open && Clock::now() < deadline)
    open = ReadSome(fd, result.output, 50);
  if (open) {
    result.timedOut = true;
    kill(-pid, SIGKILL);
  }
  close(fd);
  int status = 0;
  // The output pipe closes when the program ends; wait for the process itself a little longer.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A timed-out run reports -1, whatever status the kill left.
  result.exitCode = result.timedOut ? -1 : DecodeStatus(status);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::string& program, const ProcessOptions& options) {
  pid_ = Spawn(program, options, outputFd_);
  // Non-blocking, so a read in Drain returns at once when nothing is waiting, instead of holding
  // up the test.
  fcntl(outputFd_, F_SETFL, fcntl(outputFd_, F_GETFL) | O_NONBLOCK);
}

BackgroundProcess::~BackgroundProcess() {
  Stop();
}

void BackgroundProcess::Drain() {
  if (outputFd_ < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(outputFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    output_.append(buffer, static_cast<std::size_t>(n));
  }
}

int BackgroundProcess::Reap(bool block) {
  // Once the process is reaped, the cached code is returned. After Stop, pid_ is -1 and this
  // returns -1.
  if (exitCode_) return *exitCode_;
  if (pid_ < 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    exitCode_ = DecodeStatus(status);
    // Output written just before the exit is collected here.
    Drain();
    return *exitCode_;
  }
  return -2;  // still running
}

bool BackgroundProcess::WaitForPath(const std::string& path, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  struct stat st {};
  while (Clock::now() < deadline) {
    Drain();
    // lstat succeeds for the link itself, whatever it points to.
    if (lstat(path.c_str(), &st) == 0) return true;
    // The process ended before the path appeared.
    if (Reap(false) != -2) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool BackgroundProcess::WaitForOutput(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    Drain();
    if (output_.find(text) != std::string::npos) return true;
    // Ended: what it wrote last has been drained with its exit.
    if (Reap(false) != -2) return output_.find(text) != std::string::npos;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

int BackgroundProcess::Wait(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    Drain();
    const int r = Reap(false);
    if (r != -2) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // On time-out the process is stopped and -1 returned, even if Stop then obtains an exit code.
  Stop();
  return -1;
}

int BackgroundProcess::Stop() {
  if (pid_ < 0) return -1;
  if (!exitCode_) {
    // SIGTERM goes to the whole group, which then gets up to 5 s to end.
    kill(-pid_, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (Reap(false) == -2 && Clock::now() < deadline) {
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!exitCode_) {
      kill(-pid_, SIGKILL);
      Reap(true);
    }
  }
  Drain();
  if (outputFd_ >= 0) close(outputFd_);
  outputFd_ = -1;
  const int code = exitCode_.value_or(-1);
  // With pid_ at -1, a later Stop, including the one in the destructor, returns -1 at once.
  pid_ = -1;
  return code;
}

void BackgroundProcess::Signal(int signal) {
  // Unlike Stop, this signals only the process and not its group, and only until it has been
  // reaped.
  if (pid_ >= 0 && !exitCode_) kill(pid_, signal);
}

std::string BackgroundProcess::Output() {
  Drain();
  return output_;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp replaces the six X's with a unique name and creates the directory.
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/dl-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Errors while removing are ignored, so the destructor does not throw.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  // Creates or truncates the file and writes the bytes unchanged.
  std::ofstream(*this / name, std::ios::binary) << bytes;
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(*this / name, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened reads as empty text.
  s << in.rdbuf();
  return s.str();
}

}  // namespace dl::test
