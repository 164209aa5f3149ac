/*
 * Looks up rows of the fixed board catalogue by type id, by command-line letter or by stored LIF
 * name, and builds the two characters that name a board on the serial line. The int-returning
 * getters refuse type ids outside the catalogue, while the name and download-code getters fall
 * back to row 0.
 */
#include "lif/board_types.h"

namespace dl {

namespace {

bool InCatalogue(BoardTypeId type) {
  return type >= 0 && static_cast<std::size_t>(type) < kBoardTypeCount;
}

}  // namespace

int GetBoardLetter(BoardTypeId type, char& letter) {
  if (!InCatalogue(type)) return 1;
  letter = kBoardTypes[static_cast<std::size_t>(type)].letter;
  return 0;
}

int GetBoardCount(BoardTypeId type, std::uint8_t& count) {
  if (!InCatalogue(type)) return 1;
  count = static_cast<std::uint8_t>(kBoardTypes[static_cast<std::size_t>(type)].boardCount);
  return 0;
}

std::string_view GetBoardName(BoardTypeId type) {
  return kBoardTypes[InCatalogue(type) ? static_cast<std::size_t>(type) : 0].name;
}

std::string_view GetDownloadCode(BoardTypeId type) {
  return kBoardTypes[InCatalogue(type) ? static_cast<std::size_t>(type) : 0].downloadCode;
}

int BoardLetterToType(Console& console, char letter, BoardTypeId& type) {
  // Only ASCII a to z are shifted to upper case, so 's' finds the drive sled row and any other
  // character is compared as given.
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  // Row 0 stands for "no board" and never answers a letter.
  for (std::size_t row = 1; row < kBoardTypeCount; ++row) {
    if (kBoardTypes[row].letter == upper) {
      type = kBoardTypes[row].typeId;
      return 0;
    }
  }
  console.Print("Error: Invalid board character specified.\n");
  return 1;
}

BoardTypeId BoardNameToType(std::span<const char, 8> name) {
  // The stored name ends at its first NUL; a row matches only when all 8 characters are equal.
  std::size_t length = 0;
  while (length < name.size() && name[length] != '\0')
    ++length;
  const std::string_view text(name.data(), length);
  for (const BoardType& row : kBoardTypes) {
    if (row.name == text) return row.typeId;
  }
  return BOARD_NONE;
}

std::array<char, 2> BoardWireName(BoardTypeId type, std::uint8_t number) {
  char letter = ' ';
  // The result is ignored: for a type id outside the catalogue the letter stays a space. Number 3
  // gives '3' and number 0 gives a space.
  GetBoardLetter(type, letter);
  return {letter, number == 0 ? ' ' : static_cast<char>('0' + number)};
}

}  // namespace dl
