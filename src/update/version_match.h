// Whether a board already runs the image a LIF holds for it: the one comparison that both the
// download's verification and the read-only survey make.
#pragma once

#include <string_view>

namespace dl {

// A board keeps its version text in 9 bytes; it reads as text up to the first NUL (all of it
// when there is none).
std::string_view VersionAsText(std::string_view versionBytes);

// True when the board's version text, read as text up to its first NUL, equals the revision text
// ("5.03.0012") exactly: same characters, same case, same length.
bool VersionMatchesRevision(std::string_view versionBytes, std::string_view revision);

}  // namespace dl
