#include "platform/win32/win32_rules.h"

namespace dl::platform {

namespace {

constexpr std::size_t kMaxPath = 260;       // the terminating NUL included
constexpr std::size_t kMaxComponent = 255;  // one directory or file name

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameLetters(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// The digits after COM and LPT that make a device name: 1 to 9, and the superscripts one, two and
// three of the ANSI code page, which the system takes for them.
bool IsDeviceDigit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= '1' && c <= '9') || byte == 0xB9 || byte == 0xB2 || byte == 0xB3;
}

}  // namespace

std::string ComDeviceName(unsigned port) {
  return "\\\\.\\COM" + std::to_string(port);
}

std::string ToTextModeLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool IsWin32DeviceName(std::string_view name) {
  if (name.starts_with("\\\\.\\") || name.starts_with("//./") || name.starts_with("\\\\./") ||
      name.starts_with("//.\\"))
    return true;
  // The file's own name, after the last directory separator or drive colon ...
  const std::size_t separator = name.find_last_of("\\/:");
  std::string_view base = separator == std::string_view::npos ? name : name.substr(separator + 1);
  // ... without its extension, and without the dots and spaces the system drops at its end.
  base = base.substr(0, base.find('.'));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.'))
    base.remove_suffix(1);
  for (const std::string_view device :
       {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"}) {
    if (SameLetters(base, device)) return true;
  }
  return base.size() == 4 &&
         (SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT")) &&
         IsDeviceDigit(base[3]);
}

bool IsUsableWin32Path(std::string_view name) {
  if (name.empty() || name.size() >= kMaxPath) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (end - start > kMaxComponent) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace dl::platform
