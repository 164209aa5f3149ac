// The rules of the Win32 platform that need no system call: the device name of a port number, the
// text the console and the system exchange with us (UTF-16 there, UTF-8 here), the line ends of
// console text, the system's message texts, which paths the file calls can take and how a long one
// reaches them, and the bound on a serial write. Apart from the system calls so that they are
// tested on every build machine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dl::platform {

// "\\.\COM<n>": the device namespace prefix reaches every port, while the bare name COM<n> only
// reaches COM1 to COM9.
std::string ComDeviceName(unsigned port);

// Windows holds every name and text in UTF-16; the program holds them in UTF-8. A name Windows
// allows need not be valid UTF-16 (a lone surrogate is a legal file name), so a lone surrogate
// gets the three bytes UTF-8 would give its value and comes back from them unchanged: every name
// the command line, the environment or the system hands us reaches the file calls as it was.
std::string Utf8FromUtf16(std::u16string_view text);
// Bytes that are no UTF-8 (from a board or a LIF file, say) each become U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

// Console text as the C runtime's text mode writes it: every "\n" becomes CR LF, a CR already in
// front of it included.
std::string ToTextModeLineEnds(std::string_view text);

// What a console window is given: the text with text-mode line ends, in UTF-16, so that "café"
// and the system's "Ungültiger Name." read right whatever code page the console has.
std::u16string ConsoleText(std::string_view text);

// A system text as we print it: without the line end (and blanks) the system puts at its end,
// and a line end inside it as "\n", so that "Sharing violation.\r\n" is printed as one line.
std::string TidySystemText(std::string_view text);

// One answer of the system's message formatter (FormatMessageW) asked for a text into a buffer of
// `capacity` UTF-16 units: the text's length without its NUL, or 0 and the reason (122,
// ERROR_INSUFFICIENT_BUFFER, for a buffer too small).
struct SystemTextAnswer {
  std::uint32_t length = 0;
  std::uint32_t error = 0;
};
using SystemTextSource = std::function<SystemTextAnswer(char16_t* buffer, std::uint32_t capacity)>;

// The text the source gives, tidied: asked for with room for the longest message text the system
// can give (64 KiB), so that no text is refused for its length. Not found: the failure's code.
ErrorText ReadSystemText(const SystemTextSource& source);

// False for a name the file calls can never open: empty, holding a NUL, too long even in the
// extended-length form (32767 UTF-16 units with its prefix), or with a part between separators
// ('\' or '/') longer than 255 UTF-16 units.
bool IsUsableWin32Path(std::string_view name);

// Paths of MAX_PATH (260) UTF-16 units or more, its NUL included, reach the file calls only in
// the extended-length form.
bool NeedsExtendedLengthForm(std::u16string_view fullPath);

// The extended-length form of a full path as GetFullPathNameW gives it: "C:\dir\..." becomes
// "\\?\C:\dir\...", "\\server\share\..." becomes "\\?\UNC\server\share\...", and a path already
// in the device namespace ("\\?\", "\\.\") stays as it is.
std::u16string ExtendedLengthForm(std::u16string_view fullPath);

// True for a name that opens a device rather than a file: a name the system keeps for one (CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, CLOCK$, COM1 to COM9, LPT1 to LPT9, in any case, in any
// directory, with any extension or trailing dots and spaces: "C:\dir\nul.txt") or a name in the
// device namespace ("\\.\COM2"). Opening one could take a serial port or wait on the console.
bool IsWin32DeviceName(std::string_view name);

// The bound on one serial write, as the port's write time-outs: a byte needs 0.26 ms on the line
// at 38400 bit/s, and the time-outs count whole milliseconds, so each byte is allowed 1 ms; the
// margin covers the driver and a far end that holds the line off for a moment. With write
// time-outs of 0/0 a write on a line held off for good would never return.
inline constexpr std::uint32_t kWriteTimeoutPerByteMs = 1;
inline constexpr std::uint32_t kWriteTimeoutMarginMs = 5000;

// The read time-out of a port just opened.
inline constexpr std::uint32_t kInitialReadTimeoutMs = 6000;

}  // namespace dl::platform
