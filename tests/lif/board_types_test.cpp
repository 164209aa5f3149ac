/*
 * Checks the board catalogue row by row: each row's command-line letter, its serial-line name,
 * download code, sled count and eight-byte stored name, and that the letter and the stored name
 * both lead back to the same row. Type ids past the table must fail without touching the caller's
 * output. Letter lookups report errors through a Console over a fake terminal, whose captured
 * output is compared.
 */
#include "lif/board_types.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"

namespace dl::test {
namespace {

// The facts the rest of the program relies on, each checked for every row: which boards the
// command line names by a letter, the download command of each, which boards are numbered, and
// that the name a LIF entry stores finds its own row.
constexpr BoardTypeId kTypeCount = static_cast<BoardTypeId>(kBoardTypeCount);

// Rows whose letter is a space have no command-line letter and are skipped. The others' letters,
// in type-id order, must spell "MDPSTRW".
TEST(BoardCatalogue, SevenBoardsHaveALetterAndTheirLetterLeadsBackToThem) {
  std::string letters;
  for (BoardTypeId type = 0; type < kTypeCount; ++type) {
    char letter = '?';
    ASSERT_EQ(GetBoardLetter(type, letter), 0) << type;
    const std::array<char, 2> wire = BoardWireName(type, 0);
    // With number 0, the wire name is the letter followed by a space.
    EXPECT_EQ(std::string(wire.begin(), wire.end()), std::string(1, letter) + " ") << type;
    if (letter == ' ') continue;
    letters += letter;
    fake::FakeTerminal terminal;
    Console console(terminal);
    BoardTypeId found = -1;
    EXPECT_EQ(BoardLetterToType(console, letter, found), 0) << letter;
    EXPECT_EQ(found, type) << letter;
  }
  EXPECT_EQ(letters, "MDPSTRW");
}

TEST(BoardCatalogue, OnlyBootCodeIsDownloadedWithDB) {
  for (BoardTypeId type = 0; type < kTypeCount; ++type)
    EXPECT_EQ(GetDownloadCode(type), type == BOARD_BOOT ? "DB" : "DL") << type;
}

// The sentinel 99 proves that the count is written for every row.
TEST(BoardCatalogue, OnlyDriveSledsAreNumberedAndThereAreSix) {
  for (BoardTypeId type = 0; type < kTypeCount; ++type) {
    std::uint8_t count = 99;
    ASSERT_EQ(GetBoardCount(type, count), 0) << type;
    EXPECT_EQ(count, type == BOARD_DRIVE_SLED ? 6 : 0) << type;
  }
}

TEST(BoardCatalogue, EachStoredNameIsEightCharactersAndFindsItsOwnRow) {
  for (BoardTypeId type = 0; type < kTypeCount; ++type) {
    // Each row's typeId must equal its index in kBoardTypes.
    EXPECT_EQ(kBoardTypes[static_cast<std::size_t>(type)].typeId, type);
    const std::string_view name = GetBoardName(type);
    ASSERT_EQ(name.size(), 8u) << type;
    // Row 0's eight spaces stand for "no board".
    EXPECT_EQ(BoardNameToType(std::span<const char, 8>(name.data(), 8)), type) << name;
  }
  EXPECT_EQ(GetBoardName(BOARD_NONE), "        ");
}

// The sentinels '?' and 42 must survive, and the name of an unknown type is eight spaces.
TEST(BoardCatalogue, TypeIdsPastTheCatalogueFailAndLeaveTheOutputAlone) {
  for (const BoardTypeId type : {12, 13, 255}) {
    char letter = '?';
    std::uint8_t count = 42;
    EXPECT_EQ(GetBoardLetter(type, letter), 1);
    EXPECT_EQ(GetBoardCount(type, count), 1);
    EXPECT_EQ(letter, '?');
    EXPECT_EQ(count, 42);
    EXPECT_EQ(GetBoardName(type), "        ");
  }
}

TEST(BoardCatalogue, NumberedBoardsOnTheSerialLine) {
  const std::array<char, 2> sled6 = BoardWireName(BOARD_DRIVE_SLED, 6);
  EXPECT_EQ(std::string(sled6.begin(), sled6.end()), "S6");
  const std::array<char, 2> sled1 = BoardWireName(BOARD_DRIVE_SLED, 1);
  EXPECT_EQ(std::string(sled1.begin(), sled1.end()), "S1");
}

TEST(BoardCatalogue, LettersFromTheCommandLine) {
  struct Case {
    char letter;
    BoardTypeId type;
  };
  const Case found[] = {{'M', BOARD_MAIN},   {'m', BOARD_MAIN},       {'D', BOARD_DISPLAY},
                        {'p', BOARD_PICKER}, {'S', BOARD_DRIVE_SLED}, {'s', BOARD_DRIVE_SLED},
                        {'T', BOARD_TOWER},  {'r', BOARD_RACK},       {'W', BOARD_WEBFOOT}};
  for (const Case& c : found) {
    fake::FakeTerminal terminal;
    Console console(terminal);
    BoardTypeId type = -1;
    EXPECT_EQ(BoardLetterToType(console, c.letter, type), 0) << c.letter;
    EXPECT_EQ(type, c.type) << c.letter;
    EXPECT_EQ(terminal.output, "");
  }
  // Lower case is accepted, but letters of no board, digits and NUL are refused with one error
  // line, and the type stays -1.
  for (const char letter : {'B', 'b', 'X', '3', '@', '\0'}) {
    fake::FakeTerminal terminal;
    Console console(terminal);
    BoardTypeId type = -1;
    EXPECT_EQ(BoardLetterToType(console, letter, type), 1) << letter;
    EXPECT_EQ(type, -1);
    EXPECT_EQ(terminal.output, "Error: Invalid board character specified.\n");
  }
}

TEST(BoardCatalogue, EntryNamesMatchOnlyInFull) {
  struct Case {
    std::string name;  // 8 stored bytes
    BoardTypeId type;
  };
  // Names match only on all eight bytes exactly: case counts, NUL padding is not space padding,
  // and any mismatch gives BOARD_NONE.
  const Case cases[] = {
      {"EOD     ", BOARD_EOD},
      {"eod     ", BOARD_NONE},
      {"        ", BOARD_NONE},
      {"drivsled", BOARD_DRIVE_SLED},
      {"drivesle", BOARD_NONE},
      {"Main    ", BOARD_NONE},
      {std::string("main\0\0\0\0", 8), BOARD_NONE},
      {std::string("main    ", 8), BOARD_MAIN},
      {std::string("identity", 8), BOARD_IDENTITY},
      {std::string("\0dentity", 8), BOARD_NONE},
      {"main   x", BOARD_NONE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoardNameToType(std::span<const char, 8>(c.name.data(), 8)), c.type) << c.name;
  }
}

TEST(BoardCatalogue, BoardNumberDigits) {
  struct Case {
    char digit;
    std::uint8_t value;
  };
  // Digits and letters a to f in either case map to their hex values. Everything else, including
  // '/', ':' and 'g' just beside those ranges, gives 255.
  const Case cases[] = {{'0', 0},  {'7', 7},   {'9', 9},   {'A', 10},  {'a', 10},  {'F', 15},
                        {'f', 15}, {'g', 255}, {'G', 255}, {'/', 255}, {':', 255}, {' ', 255}};
  for (const Case& c : cases)
    EXPECT_EQ(HexDigitValue(c.digit), c.value) << c.digit;
}

}  // namespace
}  // namespace dl::test
