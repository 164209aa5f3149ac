// The fixed catalogue of board kinds, which also classifies LIF directory entries by name.
// A board kind is its row index, the board type id.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/console.h"
#include "console/hex_digits.h"  // board numbers are hexadecimal digits

namespace dl {

using BoardTypeId = std::int32_t;

inline constexpr BoardTypeId BOARD_NONE = 0;
inline constexpr BoardTypeId BOARD_BOOT = 1;
inline constexpr BoardTypeId BOARD_MAIN = 2;
inline constexpr BoardTypeId BOARD_DISPLAY = 3;
inline constexpr BoardTypeId BOARD_PICKER = 4;
inline constexpr BoardTypeId BOARD_DRIVE_SLED = 5;
inline constexpr BoardTypeId BOARD_TOWER = 6;
inline constexpr BoardTypeId BOARD_RACK = 7;
inline constexpr BoardTypeId BOARD_WEBFOOT = 8;
inline constexpr BoardTypeId BOARD_COMMENT = 9;
inline constexpr BoardTypeId BOARD_IDENTITY = 10;
inline constexpr BoardTypeId BOARD_EOD = 11;

inline constexpr std::size_t kBoardTypeCount = 12;

struct BoardType {
  BoardTypeId typeId;
  std::int32_t boardCount;        // numbered boards of this kind; 0 for a single, unnumbered board
  std::string_view downloadCode;  // "DB" for boot code, "DL" for every other row
  char letter;                    // ' ' for rows without a letter
  std::string_view name;          // exactly 8 characters, as stored in a LIF directory entry
};

inline constexpr std::array<BoardType, kBoardTypeCount> kBoardTypes{{
    {BOARD_NONE, 0, "DL", ' ', "        "},
    {BOARD_BOOT, 0, "DB", ' ', "boot    "},
    {BOARD_MAIN, 0, "DL", 'M', "main    "},
    {BOARD_DISPLAY, 0, "DL", 'D', "display "},
    {BOARD_PICKER, 0, "DL", 'P', "picker  "},
    {BOARD_DRIVE_SLED, 6, "DL", 'S', "drivsled"},
    {BOARD_TOWER, 0, "DL", 'T', "tower   "},
    {BOARD_RACK, 0, "DL", 'R', "rack    "},
    {BOARD_WEBFOOT, 0, "DL", 'W', "webfoot "},
    {BOARD_COMMENT, 0, "DL", ' ', "comment "},
    {BOARD_IDENTITY, 0, "DL", ' ', "identity"},
    {BOARD_EOD, 0, "DL", ' ', "EOD     "},
}};

// 0 with the row's letter; 1 (output untouched) for a type id outside the catalogue.
int GetBoardLetter(BoardTypeId type, char& letter);
// 0 with the row's board count; 1 (output untouched) for a type id outside the catalogue.
int GetBoardCount(BoardTypeId type, std::uint8_t& count);
// The row's 8-character name; the name of BOARD_NONE for a type id outside the catalogue.
std::string_view GetBoardName(BoardTypeId type);
// The row's download command word ("DL" or "DB").
std::string_view GetDownloadCode(BoardTypeId type);
// Command-line letter (either case) to type id: 0 on success; 1 after printing
// "Error: Invalid board character specified.\n" when no board has that letter.
int BoardLetterToType(Console& console, char letter, BoardTypeId& type);
// Classifies a LIF entry name: the first row whose name equals the NUL-terminated text held in the
// 8 characters (case-sensitive); BOARD_NONE when none does.
BoardTypeId BoardNameToType(std::span<const char, 8> name);
// The two characters that name a board on the serial line: letter, then '0' + number or a space.
std::array<char, 2> BoardWireName(BoardTypeId type, std::uint8_t number);

// One board of the library: its kind and, for a drive sled, its number (1 to 6; 0 otherwise).
struct BoardSlot {
  BoardTypeId type = BOARD_NONE;
  std::uint8_t number = 0;
  friend bool operator==(const BoardSlot&, const BoardSlot&) = default;
};

}  // namespace dl
