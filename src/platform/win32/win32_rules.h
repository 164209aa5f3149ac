// The rules of the Win32 platform that need no system call: the device name of a port number, the
// line ends of console text, which paths the ANSI file calls can take, and the bound on a serial
// write. Apart from the system calls so that they are tested on every build machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dl::platform {

// "\\.\COM<n>": the device namespace prefix reaches every port, while the bare name COM<n> only
// reaches COM1 to COM9.
std::string ComDeviceName(unsigned port);

// Console text as the C runtime's text mode writes it: every "\n" becomes CR LF, a CR already in
// front of it included (a system text that ends in CR LF followed by our "\n" gives CR CR LF).
std::string ToTextModeLineEnds(std::string_view text);

// False for a name the ANSI file calls can never open: empty, holding a NUL, MAX_PATH (260) or
// longer with its terminating NUL, or with a part between separators ('\' or '/') longer than 255.
bool IsUsableWin32Path(std::string_view name);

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
