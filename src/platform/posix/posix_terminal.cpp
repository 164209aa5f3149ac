#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_parts.h"
#include "platform/posix/posix_stop.h"

namespace dl::platform {

void PosixTerminal::Write(std::string_view text) {
  // Straight to the descriptor, no buffer of our own: output keeps its order when standard output
  // is a pipe or a file shared with other writers, and a pipe into `tee` shows the run as it
  // happens.
  const int fd = stream_ == ConsoleStream::kError ? STDERR_FILENO : STDOUT_FILENO;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    // A terminal that holds our output (XOFF) must not keep a second Ctrl-C from ending the run.
    if (n < 0 && errno == EINTR && PosixStopRequests() < 2) continue;
    // Nowhere to write to (SIGPIPE is ignored, so a pipe whose reader has gone says EPIPE): the
    // text is dropped and the run goes on.
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixTerminal::Flush() {
  // Nothing is held back (see Write).
}

void PosixTerminal::DiscardTypeAhead() {
  if (isatty(STDIN_FILENO) == 1) tcflush(STDIN_FILENO, TCIFLUSH);
}

int PosixTerminal::ReadChar() {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR && PosixStopSignal() == 0) continue;
    return -1;  // end of input, no input at all, or a request to stop
  }
}

}  // namespace dl::platform
