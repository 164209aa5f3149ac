#include "command_forms.h"

#include <array>

namespace dl::sim {

namespace {

bool LowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// Lower-case hex without leading zeros ("0" for zero), at most `digits` digits, then a space.
// Moves `text` past them.
bool TakeShortHex(std::string_view& text, std::size_t digits) {
  std::size_t n = 0;
  while (n < text.size() && LowerHexDigit(text[n]))
    ++n;
  if (n == 0 || n > digits || (n > 1 && text[0] == '0')) return false;
  if (n >= text.size() || text[n] != ' ') return false;
  text.remove_prefix(n + 1);
  return true;
}

// A board as the host writes it: a capital letter and a digit 1-6, or a space for number 0.
bool Board(std::string_view text) {
  return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' &&
         ((text[1] >= '1' && text[1] <= '6') || text[1] == ' ');
}

bool Download(std::string_view line) {
  if (line.size() != 15 || (line.substr(0, 3) != "DL " && line.substr(0, 3) != "DB ")) return false;
  if (!Board(line.substr(3, 2)) || line[5] != ' ' || line[14] != ' ') return false;
  for (const char c : line.substr(6, 8)) {
    if (!LowerHexDigit(c)) return false;
  }
  return true;
}

}  // namespace

bool IsExactCommand(std::string_view line, std::string_view ending) {
  if (ending != "\r\n" || line.empty()) return false;
  static constexpr std::array<std::string_view, 7> kLiterals{"ver", "perr",  "unlearn", "reboot",
                                                             "RU",  "SS 0 ", "CO 0"};
  for (const std::string_view literal : kLiterals) {
    if (line == literal) return true;
  }
  if (line.size() == 5 && line.substr(0, 3) == "CO ") return Board(line.substr(3));
  std::string_view rest = line.substr(std::min<std::size_t>(3, line.size()));
  if (line.substr(0, 3) == "RB ") return TakeShortHex(rest, 8) && rest.empty();
  if (line.substr(0, 3) == "WF ")
    return TakeShortHex(rest, 8) && TakeShortHex(rest, 2) && rest.empty();
  return Download(line);
}

}  // namespace dl::sim
