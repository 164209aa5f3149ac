// The command-line scanner: options written /X or -X, letters accepted when one of the two option
// strings names them, an option's argument joined to it (/C3) or as the next word (/C 3).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dl {

inline constexpr std::int8_t OPTION_END = 0;            // no arguments left
inline constexpr std::int8_t OPTION_NOT_AN_OPTION = 1;  // a word without a leading / or -
inline constexpr std::int8_t OPTION_NOT_ACCEPTED = -1;  // a letter neither string names

// Reads the option at `position` of `args` (args[0] is the program itself and is never scanned)
// and advances `position` past what it took. Returns one of the codes above, with `text` the
// whole argument for 1 and -1; otherwise the option character, with `text` its argument or none.
std::int8_t GetNextOption(std::span<const std::string> args, std::int32_t& position,
                          std::string_view documented, std::string_view extra,
                          std::optional<std::string_view>& text);

}  // namespace dl
