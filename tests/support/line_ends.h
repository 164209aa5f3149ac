// Text as it stands where every line ends in CR LF: the log file, and whatever a Windows program
// writes in text mode.
#pragma once

#include <string>
#include <string_view>

namespace dl::test {

inline std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace dl::test
