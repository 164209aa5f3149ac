#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win32_parts.h"

namespace dl::platform {

namespace {

// System texts are taken into a buffer of this size; a longer text is not shown, and the failure
// to get it is reported instead.
constexpr DWORD kErrorTextSize = 80;

std::optional<OsVersion> FromRecord(const OSVERSIONINFOA& info) {
  OsVersion version;
  version.platformId = static_cast<std::int32_t>(info.dwPlatformId);
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.versionText = info.szCSDVersion;  // the service pack, possibly empty
  return version;
}

}  // namespace

std::optional<OsVersion> Win32System::QueryOsVersion() {
  // The extended record first; systems from before it refuse it and take the basic one.
  OSVERSIONINFOEXA extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended)))
    return FromRecord(*reinterpret_cast<const OSVERSIONINFOA*>(&extended));
  OSVERSIONINFOA basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  if (GetVersionExA(&basic)) return FromRecord(basic);
  return std::nullopt;
}

ErrorText Win32System::ErrorTextFor(std::uint32_t code) {
  // The platform's own codes first: the system's message table does not know them.
  switch (code) {
    case kErrorFifo:
      return {true, "Not a file on a disk but a pipe: only files on a disk are used.", 0};
    case kErrorDevice:
      return {true, "Not a file on a disk but a device: only files on a disk are used.", 0};
    case kErrorNotRegularFile:
      return {true, "Not a file on a disk: only files on a disk are used.", 0};
    case kErrorLockedByAnother:
      return {true, "The file is locked by another program.", 0};
    case kErrorEmptyPortVariable:
      return {true, "The setting that names the serial device is empty.", 0};
    case kErrorSymbolicLink:
      return {true, "A symbolic link or other reparse point: it is never written through.", 0};
    case kErrorDeviceName:
      return {true, "A name Windows keeps for a device (CON, NUL, COM1, ...): not a file.", 0};
    default:
      break;
  }
  char text[kErrorTextSize] = {};
  // Without the inserts flag a text with "%1" in it would be filled from arguments we never pass.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, kErrorTextSize, nullptr);
  if (length == 0) return {false, {}, GetLastError()};
  return {true, std::string(text, length), 0};
}

std::string Win32System::StopSignalName(int signal) {
  switch (signal) {
    case kStopInterrupt:
      return "Ctrl-C";
    case kStopBreak:
      return "Ctrl-Break";
    case kStopHangUp:
      return "the closing of the console window";
    case kStopTerminate:
      return "logoff or shutdown";
    default:
      return "console event " + std::to_string(signal);
  }
}

std::optional<std::string> Win32System::EnvironmentVariable(const std::string& name) {
  // The size first; a value that grows between the two calls is asked for again.
  std::vector<char> value(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) return std::string(value.data(), length);
    value.resize(length);
  }
  return std::nullopt;
}

PriorityResult Win32System::RaisePriorityToRealTime() {
  const HANDLE self = GetCurrentProcess();
  if (SetPriorityClass(self, REALTIME_PRIORITY_CLASS)) return {true, REALTIME_PRIORITY_CLASS};
  return {false, GetPriorityClass(self)};
}

}  // namespace dl::platform
