/*
 * Reads revision texts as three decimal numbers and orders them with RevisionNumbers'
 * member-by-member comparison.
 */
#include "survey/revision_order.h"

#include <array>

namespace dl {

namespace {

// More digits than this are no revision a LIF can carry (its build number is 16 bits).
constexpr std::size_t kMostDigits = 5;

}  // namespace

std::optional<RevisionNumbers> ParseRevision(std::string_view text) {
  std::array<unsigned, 3> numbers{};
  std::size_t part = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '.') {
      if (digits == 0 || ++part == numbers.size()) return std::nullopt;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > kMostDigits) return std::nullopt;
      // Five digits at most keeps the value at or below 99999, far inside unsigned.
      numbers[part] = numbers[part] * 10 + static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  // Exactly three parts with a non-empty last one: "5.03" and "5.03." are rejected.
  if (part != numbers.size() - 1 || digits == 0) return std::nullopt;
  return RevisionNumbers{numbers[0], numbers[1], numbers[2]};
}

bool IsOlderRevision(std::string_view revision, std::string_view version) {
  const std::optional<RevisionNumbers> lif = ParseRevision(revision);
  const std::optional<RevisionNumbers> board = ParseRevision(version);
  return lif && board && *lif < *board;
}

}  // namespace dl
