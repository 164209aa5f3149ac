#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/posix_parts.h"

namespace dl::platform {

void PosixTerminal::Write(std::string_view text) {
  // Straight to the descriptor, no buffer of our own: output keeps its order when standard output
  // is a pipe or a file shared with other writers.
  const int fd = stream_ == ConsoleStream::kError ? STDERR_FILENO : STDOUT_FILENO;
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write to; nothing more we can do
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
    if (n < 0 && errno == EINTR) continue;
    return -1;  // end of input, or no input at all
  }
}

}  // namespace dl::platform
