/*
 * Names and parses board ids. ParseBoardName accepts only a letter and number pair found in
 * AllBoardSlots, so "S7" and "M1" give nothing.
 */
#include "board_id.h"

namespace dl::sim {

std::string BoardId::Name() const {
  std::string name(1, letter);
  // {'S', 3} gives "S3", while number 0 leaves the letter alone, as in "M".
  if (number != 0) name += static_cast<char>('0' + number);
  return name;
}

std::vector<BoardId> AllBoardSlots() {
  std::vector<BoardId> slots{{'M', 0}, {'D', 0}, {'P', 0}};
  for (std::uint8_t n = 1; n <= 6; ++n)
    slots.push_back({'S', n});
  slots.push_back({'T', 0});
  slots.push_back({'R', 0});
  slots.push_back({'W', 0});
  return slots;
}

std::optional<BoardId> ParseBoardName(std::string_view name) {
  if (name.empty() || name.size() > 2) return std::nullopt;
  char letter = name[0];
  // Only the letter is folded to upper case, so "s3" parses as S3.
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  std::uint8_t number = 0;
  if (name.size() == 2) {
    if (name[1] < '0' || name[1] > '9') return std::nullopt;
    number = static_cast<std::uint8_t>(name[1] - '0');
  }
  for (const BoardId& slot : AllBoardSlots()) {
    if (slot.letter == letter && slot.number == number) return slot;
  }
  return std::nullopt;
}

std::uint32_t ApplicationBase(BoardId board) {
  // Every board but M and D, such as S3 or T, gets 0x4000.
  return (board.letter == 'M' || board.letter == 'D') ? 0x10000 : 0x4000;
}

}  // namespace dl::sim
