// Lines of at most a given width, for everything the survey prints as a table: long values (a
// file name, a reason in the download's words, a device path) go on over further lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dl {

// The widest line the table and its notes ever print.
inline constexpr std::size_t kTableWidth = 100;

// `first` (put in front of the first line) and `text`, folded at spaces so that no line is wider
// than `width`; each further line starts with `indent` spaces. A word longer than a whole line is
// cut where the line ends. Every line ends in "\n".
std::string Fold(std::string_view first, std::string_view text, std::size_t indent,
                 std::size_t width = kTableWidth);

}  // namespace dl
