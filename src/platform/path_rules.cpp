/*
 * Checks a name against a system's bounds: empty names, NUL bytes and overlong wholes are refused
 * first, then each separator-delimited part is measured with the bounds' own length function.
 */
#include "platform/path_rules.h"

namespace dl::platform {

bool IsUsablePathWithin(std::string_view name, const PathBounds& bounds) {
  if (name.empty()) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  if (bounds.length(name) >= bounds.wholeBelow) return false;
  std::size_t start = 0;
  // Running to start == size also measures the last part: for "a/b" the parts are "a" then "b",
  // and start becomes size + 1 to end the loop.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of(bounds.separators, start);
    if (end == std::string_view::npos) end = name.size();
    if (bounds.length(name.substr(start, end - start)) > bounds.partAtMost) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace dl::platform
