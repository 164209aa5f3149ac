#include "lif/board_types.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fake/fake_platform.h"

namespace dl::test {
namespace {

struct CatalogueRow {
  BoardTypeId type;
  char letter;
  std::uint8_t count;
  const char* name;
  const char* downloadCode;
  const char* wireName;  // on the serial line with board number 0
};

// The whole catalogue, row by row, as every other part of the program relies on it.
constexpr CatalogueRow kRows[] = {
    {BOARD_NONE, ' ', 0, "        ", "DL", "  "},
    {BOARD_BOOT, ' ', 0, "boot    ", "DB", "  "},
    {BOARD_MAIN, 'M', 0, "main    ", "DL", "M "},
    {BOARD_DISPLAY, 'D', 0, "display ", "DL", "D "},
    {BOARD_PICKER, 'P', 0, "picker  ", "DL", "P "},
    {BOARD_DRIVE_SLED, 'S', 6, "drivsled", "DL", "S "},
    {BOARD_TOWER, 'T', 0, "tower   ", "DL", "T "},
    {BOARD_RACK, 'R', 0, "rack    ", "DL", "R "},
    {BOARD_WEBFOOT, 'W', 0, "webfoot ", "DL", "W "},
    {BOARD_COMMENT, ' ', 0, "comment ", "DL", "  "},
    {BOARD_IDENTITY, ' ', 0, "identity", "DL", "  "},
    {BOARD_EOD, ' ', 0, "EOD     ", "DL", "  "},
};

TEST(BoardCatalogue, EveryRowAnswersItsLookups) {
  ASSERT_EQ(std::size(kRows), kBoardTypeCount);
  for (const CatalogueRow& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(kBoardTypes[static_cast<std::size_t>(row.type)].typeId, row.type);
    char letter = '?';
    EXPECT_EQ(GetBoardLetter(row.type, letter), 0);
    EXPECT_EQ(letter, row.letter);
    std::uint8_t count = 99;
    EXPECT_EQ(GetBoardCount(row.type, count), 0);
    EXPECT_EQ(count, row.count);
    EXPECT_EQ(GetBoardName(row.type), row.name);
    EXPECT_EQ(GetBoardName(row.type).size(), 8u);
    EXPECT_EQ(GetDownloadCode(row.type), row.downloadCode);
    const std::array<char, 2> wire = BoardWireName(row.type, 0);
    EXPECT_EQ(std::string(wire.begin(), wire.end()), row.wireName);
    // A stored entry name finds its own row (row 0's eight spaces stand for "no board").
    EXPECT_EQ(BoardNameToType(std::span<const char, 8>(row.name, 8)), row.type);
  }
}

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
  const Case cases[] = {{'0', 0},  {'7', 7},   {'9', 9},   {'A', 10},  {'a', 10},  {'F', 15},
                        {'f', 15}, {'g', 255}, {'G', 255}, {'/', 255}, {':', 255}, {' ', 255}};
  for (const Case& c : cases)
    EXPECT_EQ(HexDigitValue(c.digit), c.value) << c.digit;
}

}  // namespace
}  // namespace dl::test
