#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/win32/win32_parts.h"
#include "platform/win32/win32_rules.h"
#include "platform/win32/win32_text.h"

namespace dl::platform {

namespace {

std::optional<OsVersion> FromRecord(const OSVERSIONINFOW& info) {
  OsVersion version;
  version.platformId = static_cast<std::int32_t>(info.dwPlatformId);
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.versionText = Utf8Text(info.szCSDVersion);  // the service pack, possibly empty
  return version;
}

}  // namespace

std::optional<OsVersion> Win32System::QueryOsVersion() {
  // The extended record first; systems from before it refuse it and take the basic one. The
  // version reported is the one the program's manifest declares itself made for at most: without
  // one, Windows 8.1 and later say 6.2.
  OSVERSIONINFOEXW extended{};
  extended.dwOSVersionInfoSize = sizeof extended;
  if (GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended)))
    return FromRecord(*reinterpret_cast<const OSVERSIONINFOW*>(&extended));
  OSVERSIONINFOW basic{};
  basic.dwOSVersionInfoSize = sizeof basic;
  if (GetVersionExW(&basic)) return FromRecord(basic);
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
    case kErrorDirectory:
      return {true, "A folder, not a file.", 0};
    default:
      break;
  }
  // In UTF-16, whatever the system's language, and into a buffer that holds the longest text.
  // Without the inserts flag a text with "%1" in it would be filled from arguments we never pass.
  return ReadSystemText([code](char16_t* buffer, std::uint32_t capacity) {
    std::wstring text(capacity, L'\0');
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, text.data(), capacity, nullptr);
    if (length == 0) return SystemTextAnswer{0, static_cast<std::uint32_t>(GetLastError())};
    std::copy(text.begin(), text.begin() + length, buffer);
    return SystemTextAnswer{length, 0};
  });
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
  // The size first; a value that grows between the two calls is asked for again. In UTF-16, so
  // that a trace file's name outside the ANSI code page arrives whole.
  const std::wstring wideName = WideText(name);
  std::wstring value(256, L'\0');
  for (int attempt = 0; attempt < 4; ++attempt) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) return Utf8Text(std::wstring_view(value.data(), length));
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
