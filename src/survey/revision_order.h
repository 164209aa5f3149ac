// Which of two revision texts is the older: a LIF's revision ("5.03.0012") against a board's
// application version text, so that a download that would put an older image into a board is
// called a downgrade, not an update.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace dl {

struct RevisionNumbers {
  unsigned major = 0;
  unsigned minor = 0;
  unsigned build = 0;
  friend auto operator<=>(const RevisionNumbers&, const RevisionNumbers&) = default;
};

// The three numbers of "major.minor.build": decimal digits (at most 5 each) separated by single
// dots, nothing before or after them. Nothing for any other text: a version that does not read
// as one cannot be ordered.
std::optional<RevisionNumbers> ParseRevision(std::string_view text);

// True when both texts read as revisions and `revision` comes before `version`, number by number
// (5.03.0012 before 5.10.0001, and before 5.03.0100).
bool IsOlderRevision(std::string_view revision, std::string_view version);

}  // namespace dl
