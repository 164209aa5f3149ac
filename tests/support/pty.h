// A bare pseudo-terminal for tests: the test keeps the master end (standing in for the library)
// and hands the slave's path to the code under test as its serial device.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace dl::test {

// An owned file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

class Pty {
 public:
  Pty() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_.get() < 0 || grantpt(master_.get()) != 0 || unlockpt(master_.get()) != 0) return;
    const char* name = ptsname(master_.get());
    if (name != nullptr) slavePath_ = name;
  }
  bool ok() const { return !slavePath_.empty(); }
  int master() const { return master_.get(); }
  void CloseMaster() { master_.Reset(); }
  const std::string& slavePath() const { return slavePath_; }

  // Everything the master can read until `ms` milliseconds pass without a byte.
  std::string Drain(int ms) {
    std::string got;
    for (;;) {
      pollfd p{master_.get(), POLLIN, 0};
      if (poll(&p, 1, ms) <= 0 || (p.revents & POLLIN) == 0) return got;
      char buffer[4096];
      const ssize_t n = read(master_.get(), buffer, sizeof buffer);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  Fd master_;
  std::string slavePath_;
};

}  // namespace dl::test
