#include "console/shell_words.h"

namespace dl {

namespace {

bool IsPlainForPosix(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // Bytes of UTF-8 characters are letters to the shell too.
  if (static_cast<unsigned char>(c) >= 0x80) return true;
  return std::string_view("_-+=.,/:@%").find(c) != std::string_view::npos;
}

std::string PosixWord(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word)
    plain = plain && IsPlainForPosix(c);
  if (plain) return std::string(word);
  std::string quoted = "'";
  for (const char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

// cmd.exe reads & | < > ^ ( ) outside double quotes as its own, and % everywhere; a blank
// separates words for the program, and a " would end the quotes.
bool NeedsQuotesForCmd(std::string_view word) {
  return word.empty() || word.find_first_of(" \t&|<>^()%\"") != std::string_view::npos;
}

std::string CmdWord(std::string_view word) {
  if (!NeedsQuotesForCmd(word)) return std::string(word);
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : word) {
    if (c == '\\') {
      ++backslashes;
      quoted += c;
      continue;
    }
    // A backslash right before a quote would escape it for the program: doubled, it stays one.
    if (c == '"') {
      quoted.append(backslashes + 1, '\\');
      quoted += '"';
    } else if (c == '%') {
      // Outside the quotes, the caret keeps cmd.exe from reading %NAME% as a variable.
      quoted.append(backslashes, '\\');
      quoted += "\"^%\"";
    } else {
      quoted += c;
    }
    backslashes = 0;
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

std::string ShellWord(std::string_view word, platform::CommandShell shell) {
  return shell == platform::CommandShell::kCmd ? CmdWord(word) : PosixWord(word);
}

}  // namespace dl
