/*
 * Splits scenario lines into words and turns words into numbers, switches and lists of boards for
 * the key handlers. Words returns views into the line it is given and Named returns pointers into
 * the scenario's boards, so the line and the scenario must outlive what they return.
 */
#include "scenario_parse.h"

#include <charconv>

namespace dl::sim::scenario_parse {

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    // Only spaces, tabs and carriage returns separate words; runs of them, and any at either end,
    // give no empty words.
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
      ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
      ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<std::uint32_t> Number(std::string_view text) {
  int base = 10;
  // "0x" on its own is not treated as hexadecimal, so it is read in decimal and refused.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole text must be used: "12ab" and "" are refused, as are a leading '-' and any value
  // above 4294967295, which from_chars reports as out of range.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<bool> OnOff(std::string_view text) {
  if (text == "on" || text == "yes" || text == "1") return true;
  if (text == "off" || text == "no" || text == "0") return false;
  return std::nullopt;
}

std::string SetSilentAfter(const Args& a, std::optional<std::uint32_t>& requests,
                           std::uint32_t& attempts, std::string_view wants) {
  if (a.size() == 1 && a[0] == "off") {
    requests = std::nullopt;
    return {};
  }
  const auto n = !a.empty() ? Number(a[0]) : std::nullopt;
  // With no second word, K is 0.
  const auto k = a.size() == 2 ? Number(a[1]) : std::optional<std::uint32_t>(0);
  if (a.empty() || a.size() > 2 || !n || !k) return std::string(wants);
  requests = *n;
  attempts = *k;
  return {};
}

std::vector<BoardSetup*> Named(Scenario& scenario, std::string_view word) {
  std::vector<BoardSetup*> boards;
  for (BoardSetup& board : scenario.boards) {
    // "S" or "s" takes every board whose letter is S, and "all" every board; a board matched in
    // several ways is still added once, since each board is visited once.
    const bool allSleds = (word == "S" || word == "s") && board.id.letter == 'S';
    const auto one = ParseBoardName(word);
    if (word == "all" || allSleds || (one && *one == board.id)) boards.push_back(&board);
  }
  return boards;
}

}  // namespace dl::sim::scenario_parse
