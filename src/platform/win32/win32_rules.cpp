#include "platform/win32/win32_rules.h"

namespace dl::platform {

namespace {

constexpr std::size_t kMaxPath = 260;       // the terminating NUL included
constexpr std::size_t kMaxComponent = 255;  // one directory or file name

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
