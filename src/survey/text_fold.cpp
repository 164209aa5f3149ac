/*
 * Wraps text at spaces into lines of at most `width`, with `first` in front of the first line and
 * `indent` spaces in front of each later one.
 */
#include "survey/text_fold.h"

namespace dl {

std::string Fold(std::string_view first, std::string_view text, std::size_t indent,
                 std::size_t width) {
  std::string out;
  std::string line(first);
  bool lineHasWord = false;
  auto endLine = [&] {
    out += line;
    out += '\n';
    line.assign(indent, ' ');
    lineHasWord = false;
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    std::string_view word =
        text.substr(at, (space == std::string_view::npos ? text.size() : space) - at);
    at = space == std::string_view::npos ? text.size() : space + 1;
    // Runs of spaces give empty words, which are skipped, so extra spaces collapse to one.
    if (word.empty()) continue;
    // With width 10, indent 2 and the text "aaaa bbbb cccc", the output is "aaaa bbbb", then "
    // cccc".
    if (lineHasWord && line.size() + 1 + word.size() > width) endLine();
    if (lineHasWord) line += ' ';
    // A word wider than what is left of a line of its own is cut where the line ends.
    while (line.size() + word.size() > width && line.size() < width) {
      const std::size_t room = width - line.size();
      line += word.substr(0, room);
      word.remove_prefix(room);
      endLine();
    }
    line += word;
    lineHasWord = true;
  }
  // out.empty() keeps at least one line, so empty text still prints `first` with its trailing
  // blanks dropped.
  if (lineHasWord || out.empty()) {
    while (!line.empty() && line.back() == ' ')
      line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace dl
