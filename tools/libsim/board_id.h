// How the simulated library names its boards: a letter and a number (1 to 6 for drive sleds,
// 0 for a board of which a library has only one). On the line the number is one character, a
// digit or a space.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dl::sim {

struct BoardId {
  char letter = 'M';
  std::uint8_t number = 0;

  // "M", "S3"
  std::string Name() const;
  // The character that follows the letter on the line: the digit, or a space for number 0.
  char NumberChar() const { return number == 0 ? ' ' : static_cast<char>('0' + number); }

  friend auto operator<=>(const BoardId&, const BoardId&) = default;
};

// Every board a library of this kind can hold, in the order the report lists them.
std::vector<BoardId> AllBoardSlots();

// "M", "d", "S3": a board of AllBoardSlots(), or nothing.
std::optional<BoardId> ParseBoardName(std::string_view name);

// Which of a board's two code images an address chain describes.
enum class Area { kApplication, kBoot };

inline constexpr std::uint32_t kApplicationAnchor = 0x10120;
inline constexpr std::uint32_t kBootAnchor = 0x120;

inline std::uint32_t AnchorOf(Area area) {
  return area == Area::kApplication ? kApplicationAnchor : kBootAnchor;
}

// Where a board's application image goes: 0x10000 for the main and display boards, 0x4000 for
// the others. Boot images go to 0.
std::uint32_t ApplicationBase(BoardId board);

}  // namespace dl::sim
