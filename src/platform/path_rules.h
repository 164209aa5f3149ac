// Which names a system's file calls can take at all, by the rule both systems share: not empty, no
// NUL, the whole name and each part between separators within the system's bounds.
#pragma once

#include <cstddef>
#include <string_view>

namespace dl::platform {

// A system's bounds on a name, measured in the units the system holds names in (bytes on POSIX,
// UTF-16 units on Win32).
struct PathBounds {
  std::size_t wholeBelow = 0;   // the whole name must be shorter than this
  std::size_t partAtMost = 0;   // each part between separators at most this long
  std::string_view separators;  // what divides the parts
  std::size_t (*length)(std::string_view text) = nullptr;  // a UTF-8 text in the system's units
};

// False for a name the file calls can never open under `bounds`.
bool IsUsablePathWithin(std::string_view name, const PathBounds& bounds);

}  // namespace dl::platform
