/*
 * Parses COM<n> names and maps them to device paths: ComDeviceNamed passes a parsed number to
 * ComDeviceName, and returns any other name unchanged.
 */
#include "platform/win32/win32_port_names.h"

#include "platform/win32/win32_rules.h"

namespace dl::platform {

namespace {

constexpr unsigned kHighestPort = 255;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<unsigned> ComPortNumber(std::string_view name) {
  // Four to six characters is "COM" plus one to three digits; "COM256" passes here but fails the
  // range check below.
  if (name.size() < 4 || name.size() > 6) return std::nullopt;
  if (Upper(name[0]) != 'C' || Upper(name[1]) != 'O' || Upper(name[2]) != 'M') return std::nullopt;
  if (name[3] == '0') return std::nullopt;
  unsigned value = 0;
  for (const char c : name.substr(3)) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > kHighestPort) return std::nullopt;
  return value;
}

std::string ComDeviceNamed(std::string_view name) {
  if (const std::optional<unsigned> port = ComPortNumber(name)) return ComDeviceName(*port);
  return std::string(name);
}

}  // namespace dl::platform
