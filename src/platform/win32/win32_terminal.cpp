#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_stop.h"

namespace dl::platform {

namespace {

// The most one WriteConsoleW request is given: consoles of older systems refuse large requests.
constexpr std::size_t kConsoleChunkUnits = 8192;

// No handle at all when the program was started without that stream.
bool Usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// A console window takes UTF-16, whatever code page it shows: names and system texts outside
// ASCII read right.
void WriteToConsole(HANDLE console, std::string_view text) {
  const std::u16string units = ConsoleText(text);
  std::u16string_view left = units;
  while (!left.empty()) {
    std::size_t chunk = std::min(left.size(), kConsoleChunkUnits);
    // A character of two units stays whole.
    if (chunk < left.size() && left[chunk - 1] >= 0xD800 && left[chunk - 1] <= 0xDBFF) --chunk;
    const std::wstring wide(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(chunk));
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) ||
        written == 0)
      return;
    left.remove_prefix(std::min<std::size_t>(written, chunk));
  }
}

// A file or a pipe gets the UTF-8 bytes, as on every other system.
void WriteBytes(HANDLE out, std::string_view text) {
  const std::string bytes = ToTextModeLineEnds(text);
  std::string_view left = bytes;
  while (!left.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left.size(), 65536));
    if (!WriteFile(out, left.data(), chunk, &written, nullptr) || written == 0) return;
    left.remove_prefix(written);
  }
}

}  // namespace

void Win32Terminal::Write(std::string_view text) {
  // Straight to the handle, no buffer of our own: output keeps its order when standard output is a
  // pipe or a file shared with other writers. Line ends as the C runtime's text mode writes them,
  // on a console and in a redirected file alike.
  const HANDLE out =
      GetStdHandle(stream_ == ConsoleStream::kError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (!Usable(out)) return;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode))
    WriteToConsole(out, text);
  else
    WriteBytes(out, text);
}

void Win32Terminal::Flush() {
  // Nothing is held back (see Write).
}

void Win32Terminal::DiscardTypeAhead() {
  // Only a console holds typed-ahead input; a pipe or a file as standard input is left alone.
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (Usable(in) && GetConsoleMode(in, &mode)) FlushConsoleInputBuffer(in);
}

int Win32Terminal::ReadChar() {
  if (Win32StopSignal() != 0) return -1;  // asked to stop: nobody waits for Enter
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!Usable(in)) return -1;
  unsigned char c = 0;
  DWORD got = 0;
  // A console in line mode returns once Enter is pressed; a pipe or file at its end returns no
  // byte (or fails, for a pipe whose writer has gone).
  if (!ReadFile(in, &c, 1, &got, nullptr) || got != 1) return -1;
  return c;
}

}  // namespace dl::platform
