// How often a text occurs in what a test read, overlapping occurrences counted.
#pragma once

#include <cstddef>
#include <string_view>

namespace dl::test {

inline std::size_t Occurrences(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

}  // namespace dl::test
