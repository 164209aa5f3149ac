// The one door to the operating system. Everything above src/platform reaches the clock, the
// console, files, system facts and the serial device through these interfaces only, so that a
// test can hand in a virtual clock, captured console output and a simulated serial line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dl::platform {

// The numbers a request to stop is given: the POSIX signal numbers, which Windows' console control
// events borrow (the exit code of a stopped run is 128 plus the number on either system).
inline constexpr int kStopHangUp = 1;      // SIGHUP; Windows: the console window was closed
inline constexpr int kStopInterrupt = 2;   // SIGINT; Windows: Ctrl-C
inline constexpr int kStopTerminate = 15;  // SIGTERM; Windows: logoff or shutdown
inline constexpr int kStopBreak = 21;      // Windows: Ctrl-Break (SIGBREAK)

// Whole-second clock, a microsecond reading and millisecond sleep. Both readings are monotonic
// (setting the wall clock never moves them); only their differences mean anything.
//
// The clock also carries the one fact that ends every wait: a request to stop (SIGINT, SIGTERM or
// SIGHUP; on Windows a console control event). The handler only records it; from then on a sleep
// returns at once (one in progress ends early), and a serial read in progress ends early with
// nothing.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowSeconds() = 0;
  // The same time in microseconds, for the wire trace's record times.
  virtual std::int64_t NowMicros() = 0;
  virtual void SleepMs(std::uint32_t ms) = 0;
  // 0, or the number (kStop...) of the first request to stop. It never goes back to 0.
  virtual int StopSignal() = 0;
};

// The operator's console: standard output and standard input.
class Terminal {
 public:
  virtual ~Terminal() = default;
  // Writes the text (UTF-8) at once, holding nothing back. Text is written with "\n" line ends,
  // and they reach the console, or the file or pipe standard output was redirected to, as the C
  // runtime's text mode writes them: unchanged on POSIX systems, each "\n" as CR LF on Windows
  // (also one with a CR in front of it). A Windows console window is given the text in UTF-16,
  // whatever its code page; a file or a pipe gets the UTF-8 bytes. Text that cannot be written
  // (a pipe whose reader has gone, as after `| head`) is dropped: a console that cannot be written
  // to never stops a run. After a second request to stop, a write that blocks is given up.
  virtual void Write(std::string_view text) = 0;
  virtual void Flush() = 0;
  // Drops whatever the operator typed ahead and has not been read yet.
  virtual void DiscardTypeAhead() = 0;
  // One character from standard input; -1 at end of input.
  virtual int ReadChar() = 0;
};

// A file created for exclusive writing; closed when destroyed. Writes go straight to the system.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual bool Write(std::string_view bytes) = 0;
};

// Error codes a platform gives where the system has no code of its own that says what is wrong:
// the system's nearest code ("Invalid argument", "Resource temporarily unavailable") would leave
// the operator guessing. System::ErrorTextFor explains each. Bit 29 marks codes an application
// defines among the Win32 codes, and lies far above every errno value, so these never stand for a
// code the system gives; a real system error keeps its own code.
inline constexpr std::uint32_t kErrorFifo = 0x20000001;               // a FIFO (named pipe)
inline constexpr std::uint32_t kErrorDevice = 0x20000002;             // a device
inline constexpr std::uint32_t kErrorNotRegularFile = 0x20000003;     // any other non-regular file
inline constexpr std::uint32_t kErrorLockedByAnother = 0x20000004;    // another program's lock
inline constexpr std::uint32_t kErrorEmptyPortVariable = 0x20000005;  // a port's name set empty
inline constexpr std::uint32_t kErrorSymbolicLink = 0x20000006;       // a link, not the file
inline constexpr std::uint32_t kErrorDeviceName =
    0x20000007;  // a name the system keeps for a device
inline constexpr std::uint32_t kErrorDirectory = 0x20000008;  // a folder where a file is wanted

// True for the codes above: they are not the system's, and are never shown as a number of its.
inline constexpr bool IsPlatformErrorCode(std::uint32_t code) {
  return (code & 0x20000000u) != 0;
}

// The command interpreter an operator types a command line into, whose quoting rules a command
// the program prints for them to type follows: a POSIX shell, or the Windows Command Prompt
// (cmd.exe). The host's own is kHostCommandShell.
enum class CommandShell { kPosix, kCmd };
#if defined(_WIN32)
inline constexpr CommandShell kHostCommandShell = CommandShell::kCmd;
#else
inline constexpr CommandShell kHostCommandShell = CommandShell::kPosix;
#endif

// What the system says a file is, whatever name reaches it: the device and inode on POSIX, the
// volume serial number and file index on Windows. Two names with the same identity are one file (a
// link, another spelling of the path, `..` or the current directory in front), so that a file the
// program writes is never a file it reads only because the names differ.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading, reads at most `limit` bytes of it into `out` and closes
  // it. Other programs may read the file meanwhile (an editor or a viewer that has it open), never
  // write it. Returns 0, or an error code for System::ErrorTextFor (out is then empty): the
  // system's own, or one of the codes above for a file that is not a regular file (nothing but a
  // regular file is ever opened for reading: a FIFO or a device could keep the program waiting for
  // ever, or deliver bytes without end) or that another program holds locked. A file system that
  // offers no locks does not stop the read. On Windows a name the system keeps for a device (CON,
  // NUL, COM2, LPT1, with any extension, in any directory) is refused with kErrorDeviceName before
  // anything is opened: opening COM2 would take that serial port; a folder is refused with
  // kErrorDirectory. Names are UTF-8; on Windows a path of 260 characters or more is reached too.
  virtual std::uint32_t ReadWholeFile(const std::string& name, std::size_t limit,
                                      std::vector<std::uint8_t>& out) = 0;
  // Creates or replaces the regular file `name` (relative to the current directory unless it is
  // absolute) for exclusive writing: other programs may read it while it is written, none may
  // write it. A new file gets the user's default permissions (the umask).
  // Returns nullptr and sets `error`, as ReadWholeFile does, when that is refused (also when this
  // process already holds the file open). A symbolic link (on Windows any reparse point) in the
  // name's place is refused with kErrorSymbolicLink, dangling or not, and nothing it points to is
  // created or emptied.
  virtual std::unique_ptr<WritableFile> CreateExclusive(const std::string& name,
                                                        std::uint32_t& error) = 0;
  // Replaces the file `name` with `bytes` as a whole, or creates it: the bytes go to a new file of
  // their own in the same directory, are made durable there, and only then take the name, so that
  // `name` holds either what it held before or all of `bytes`, never a part. Returns 0, or an error
  // code as ReadWholeFile gives one; `name` is then as it was, and nothing else is left behind.
  // Refused as CreateExclusive refuses them: a symbolic link (on Windows any reparse point) in the
  // name's place with kErrorSymbolicLink, anything but a regular file, a file this program may not
  // write, a file another program holds locked or open, and on Windows a name kept for a device. A
  // new file gets the user's default permissions (the umask); a replaced one keeps its own.
  virtual std::uint32_t ReplaceWhole(const std::string& name,
                                     std::span<const std::uint8_t> bytes) = 0;
  // The identity of the file `name` reaches, links followed; nothing when no file is there or the
  // system will not say (on Windows a name kept for a device is not looked at: it is no file).
  virtual std::optional<FileIdentity> IdentityOf(const std::string& name) = 0;
  virtual std::string CurrentDirectory() = 0;
  // False when the system could never open `name` as a path (too long, a part too long, empty).
  virtual bool IsUsablePath(std::string_view name) = 0;
  // The characters that separate directories in a path ("/" here, "\\/" on Windows).
  virtual std::string_view PathSeparators() = 0;
};

// The running system as the platform check reports it. `platformId` follows the Win32 numbering
// (0 Win32s, 1 Windows 95/98, 2 NT family); other systems report the family whose rules they
// follow. `systemName` is empty on Windows (the check names the Windows version itself) and holds
// the system's own name elsewhere ("Linux").
struct OsVersion {
  std::int32_t platformId = 0;
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t build = 0;
  std::string versionText;
  std::string systemName;
};

// The system's text for an error code, without a line end of its own, or the code of the failure
// to get it.
struct ErrorText {
  bool found = false;
  std::string text;
  std::uint32_t failure = 0;
};

// The outcome of asking for the real-time priority class. `classInForce` is expressed in the Win32
// priority class values (0x20 normal, 0x40 idle, 0x80 high, 0x100 real-time, 0x4000 below normal,
// 0x8000 above normal) whatever the system.
struct PriorityResult {
  bool raised = false;
  std::uint32_t classInForce = 0;
};

class System {
 public:
  virtual ~System() = default;
  virtual std::optional<OsVersion> QueryOsVersion() = 0;
  virtual ErrorText ErrorTextFor(std::uint32_t code) = 0;
  virtual PriorityResult RaisePriorityToRealTime() = 0;
  // How the operator knows a request to stop (Clock::StopSignal): "Ctrl-C (SIGINT)", say.
  virtual std::string StopSignalName(int signal) = 0;
  // The value of the environment variable `name` (empty when set but empty; UTF-8), or nothing
  // when it is not set. download takes one setting from its environment, the trace file's name;
  // every other one comes from its command line.
  virtual std::optional<std::string> EnvironmentVariable(const std::string& name) = 0;
};

// Which step of opening a serial port failed; each has its own message.
enum class SerialOpenStep {
  kOpen,         // the device could not be opened (or not exclusively)
  kConfigure,    // the driver refused its queue set-up
  kGetState,     // the line settings could not be read
  kSetState,     // the line settings could not be applied
  kGetTimeouts,  // the read time-outs could not be read
  kSetTimeouts,  // the read time-outs could not be applied
};

struct SerialOpenFailure {
  SerialOpenStep step = SerialOpenStep::kOpen;
  std::uint32_t error = 0;  // the system's error code for the failing step
};

enum class SerialRead {
  kByte,     // one byte was delivered
  kNothing,  // the read time-out passed without a byte
  kFailed,   // the read request itself failed (device gone, far end closed)
};

// An open serial port set to 38400 bit/s, 8 data bits, no parity, one stop bit, raw transfer.
// Closed when destroyed; closing lets the bytes written leave the line (within a bound) and then
// puts back the line settings the port had before it was opened (on Windows the whole DCB and the
// time-outs), so that a line shared with a terminal program is left as that program set it. A
// first request to stop lets a write in progress finish (no write is cut short) and the bytes
// queued leave at close; after a second one, what is still queued is dropped at once.
class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // How long one read request waits for a byte. A port starts at 6000 ms.
  virtual bool SetReadTimeout(std::uint32_t ms) = 0;
  // One read request for one byte: returns as soon as a byte is there or after the read time-out.
  // Every byte value comes through unchanged. A far end that has gone is kFailed where the system
  // can tell (POSIX: end of file on a closed pseudo-terminal, an adapter pulled out); a Win32 port
  // cannot tell it from silence and returns kNothing after the time-out. Once a request to stop
  // has come (Clock::StopSignal), a read returns kNothing at once, also one already waiting.
  virtual SerialRead ReadByte(std::uint8_t& byte) = 0;
  // One write request for all the bytes, every byte value unchanged. Bounded: it returns within
  // the time its bytes need on the line at 38400 bit/s (ten bits a byte; a Win32 port allows a
  // whole millisecond a byte, its time-outs counting whole milliseconds) plus a margin of 5 s, also
  // when the far end holds the line off for good; what was not taken by then is not sent, and the
  // result is false. (A Win32 port whose write time-outs are 0/0 would wait for ever there.)
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

// What the system tells of one serial port, for an operator choosing the one to name. Fields the
// system does not tell stay empty.
struct SerialPortInfo {
  std::string device;  // the name an operator gives it: "/dev/ttyUSB0", "COM3"
  // Names that reach the same port and stay the same when the machine restarts or adapters are
  // plugged in again in another order: "/dev/serial/by-id/usb-...-if00-port0".
  std::vector<std::string> stableNames;
  std::string driver;        // "ftdi_sio", "serial8250"; on Windows the system's "\Device\VCP0"
  std::string usbVendor;     // four hexadecimal digits, when the port is a USB device's
  std::string usbProduct;    // four hexadecimal digits
  std::string manufacturer;  // as the USB device names itself
  std::string product;
  std::string serialNumber;
  std::optional<unsigned> comNumber;  // the n for which DeviceName(n) reaches this port
  std::string comSetting;             // what makes it so ("DOWNLOAD_COM3"); empty: by default
};

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // The device that port number `port` (COM<port>) names on this system. When the system's own
  // setting for the port is unusable (an environment variable set but empty), a name that tells
  // which setting it is; Open refuses that name with an error code and advice that say why.
  virtual std::string DeviceName(std::uint8_t port) = 0;
  // Opens and configures `device` step by step, for this program alone (a second opener is
  // refused); on failure returns nullptr and tells which step failed. Nothing is left half open,
  // and a step that fails after the settings were read puts them back. On Windows the name is the
  // system's COM<n> and no environment variable is consulted.
  virtual std::unique_ptr<SerialPort> Open(const std::string& device,
                                           SerialOpenFailure& failure) = 0;
  // One more line of advice for an operator after an open failure (for example how to get
  // permission for the device), or empty.
  virtual std::string OpenFailureAdvice(const std::string& device, std::uint32_t error) = 0;
  // The device a name the operator gave reaches, for Open: on Windows "COM12" is the system's
  // "\\.\COM12" (the bare name reaches only COM1 to COM9); every other name stays as it is.
  virtual std::string DeviceNamed(const std::string& name) = 0;
  // The serial ports the system has, in its order: on Linux the serial devices the kernel lists
  // that have a device node; on Windows the COM ports the system lists. Only a listing: whether
  // one can be opened is Open's to find out.
  virtual std::vector<SerialPortInfo> ListPorts() = 0;
};

// The whole platform as the program sees it. The parts are owned elsewhere (by the real platform
// or by a test's fake) and outlive the run.
struct Platform {
  Clock& clock;
  Terminal& terminal;
  FileSystem& files;
  System& system;
  SerialPorts& serial;
};

}  // namespace dl::platform
