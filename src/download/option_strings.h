// The two option strings that decide which letters the program accepts. A letter followed by ':'
// takes an argument. Only the documented string's letters appear in the usage text.
#pragma once

#include <string_view>

namespace dl {

struct OptionStrings {
  std::string_view documented;
  std::string_view extra;
};

inline constexpr OptionStrings kShippedOptionStrings{"c:C:f:F:mMdDpPs:S:oO:eE:g:G:hH?", "k:K:aA"};

}  // namespace dl
