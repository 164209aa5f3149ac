/*
 * Scans one word per call. A word not starting with '-' or '/' comes back as text. A letter is
 * looked up in the documented string first, then in the extra one. A ':' after the letter makes
 * the rest of the word, or else the next word that is not an option, its argument.
 */
#include "download/option_scanner.h"

namespace dl {

namespace {

bool StartsAsOption(std::string_view word) {
  return !word.empty() && (word.front() == '-' || word.front() == '/');
}

// Letters, digits and punctuation: the printable ASCII characters other than the space.
bool IsOptionCharacter(char c) {
  // A returned letter therefore lies between 0x21 and 0x7E, so it never equals OPTION_END,
  // OPTION_NOT_AN_OPTION or OPTION_NOT_ACCEPTED.
  return c > ' ' && c < 0x7F;
}

}  // namespace

std::int8_t GetNextOption(std::span<const std::string> args, std::int32_t& position,
                          std::string_view documented, std::string_view extra,
                          std::optional<std::string_view>& text) {
  text.reset();
  // Past the end, position still grows, so repeated calls keep returning OPTION_END.
  if (position < 0 || static_cast<std::size_t>(position) >= args.size()) {
    ++position;
    return OPTION_END;
  }
  const std::string_view word = args[static_cast<std::size_t>(position)];
  if (!StartsAsOption(word)) {
    ++position;
    text = word;
    return OPTION_NOT_AN_OPTION;
  }
  if (word.size() < 2 || !IsOptionCharacter(word[1])) {
    ++position;
    text = word;
    return OPTION_NOT_ACCEPTED;
  }
  const char option = word[1];
  std::string_view table = documented;
  std::size_t at = table.find(option);
  if (at == std::string_view::npos) {
    table = extra;
    at = table.find(option);
  }
  if (at == std::string_view::npos) {
    ++position;
    text = word;
    return OPTION_NOT_ACCEPTED;
  }

  // In "c:C:f:", the 'c' at index 0 is followed by ':' and so takes an argument; the 'm' of "mM"
  // is not.
  const bool takesArgument = at + 1 < table.size() && table[at + 1] == ':';
  ++position;
  if (takesArgument) {
    if (word.size() > 2) {
      text = word.substr(2);
    } else if (static_cast<std::size_t>(position) < args.size() &&
               !StartsAsOption(args[static_cast<std::size_t>(position)])) {
      text = std::string_view(args[static_cast<std::size_t>(position)]);
      ++position;
    }
  }
  // An option without an argument ignores whatever follows its letter (/Mxyz reads as /M).
  return static_cast<std::int8_t>(option);
}

}  // namespace dl
