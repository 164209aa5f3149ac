/*
 * Tests the helpers that build and read a BoardTargetList: identity-value parsing, board-number
 * checks made as entries are added, duplicate detection, own-file storage, the default requests
 * and identity lookup. Lists are built by hand by filling entries and setting count. Entries at or
 * past count are placed on purpose, to show that the helpers tested with them ignore them. A check
 * that refuses writes its reason to the fake terminal, which the tests clear and then compare
 * whole.
 */
#include "download/request_lists.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.h"

namespace dl::test {
namespace {

// Digits are placed from the top nibble down, so fewer than four leave low zeros: "0xF1" gives
// 0xF100 and "0x1" gives 0x1000, while "0x000F" keeps its leading zeros and gives 0x000F. The
// prefix letter and the digits take either case. A missing prefix, no digits, a fifth digit, a
// non-hex character, a trailing blank or an extra leading zero each give an empty result.
TEST(IdentityValue, DigitsFillTheValueFromTheTopBitsDown) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> value;
  };
  const std::optional<std::uint16_t> kNone;
  const std::vector<Case> cases{
      {"0xF1FF", 0xF1FF}, {"0XabCd", 0xABCD}, {"0xF1", 0xF100}, {"0x1", 0x1000}, {"0x000F", 0x000F},
      {"0x", kNone},      {"0x12345", kNone}, {"0xG1", kNone},  {"0x1G", kNone}, {"F1FF", kNone},
      {"1xF", kNone},     {"", kNone},        {"0", kNone},     {"0x1 ", kNone}, {"00xF", kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseIdentityValue(c.text), c.value) << c.text;
}

class BoardNumberTest : public ::testing::Test {
 protected:
  // Adds an entry the way the handlers do: type set at the slot, number checked, count grown.
  bool Add(BoardTypeId type, std::string_view text) {
    // Resetting the slot first means each Add starts from a default entry, whatever a refused
    // attempt before it left there.
    list.Adding() = BoardTarget{};
    list.Adding().boardType = type;
    const bool accepted = CheckBoardNumber(console, list, text);
    if (accepted) {
      // Only the first character becomes the number, so "1rest" stores board 1 once the check has
      // accepted the whole text.
      list.Adding().boardNumber = HexDigitValue(text.front());
      ++list.count;
    }
    return accepted;
  }

  fake::FakePlatform fake;
  Console console{fake.terminal};
  BoardTargetList list;
};

// Sled 6 is accepted. A numbered sled sets only the one-board flag, while "0" sets the all-boards
// flag, here for the tower. Nothing is printed on success.
TEST_F(BoardNumberTest, AcceptsZeroToTheTypesCountAndSetsItsFlag) {
  EXPECT_TRUE(Add(BOARD_DRIVE_SLED, "6"));
  EXPECT_TRUE(Add(BOARD_DRIVE_SLED, "1rest"));
  EXPECT_TRUE(list.oneBoardRequested[BOARD_DRIVE_SLED]);
  EXPECT_FALSE(list.allBoardsRequested[BOARD_DRIVE_SLED]);
  EXPECT_TRUE(Add(BOARD_TOWER, "0"));
  EXPECT_TRUE(list.allBoardsRequested[BOARD_TOWER]);
  EXPECT_EQ(fake.terminal.output, "");
}

// For sleds, "7" and "F" are refused, and so are an empty and a non-digit text; the picker refuses
// even 1. Each refusal names the type by its letter, and count stays at 0 throughout.
TEST_F(BoardNumberTest, RefusesWithTheTablesLetter) {
  for (const char* text : {"7", "g", "", "F", " "}) {
    fake.terminal.output.clear();
    EXPECT_FALSE(Add(BOARD_DRIVE_SLED, text)) << text;
    EXPECT_EQ(fake.terminal.output, "Error: Invalid board number specified for 'S' board type.\n");
  }
  fake.terminal.output.clear();
  EXPECT_FALSE(Add(BOARD_PICKER, "1"));
  EXPECT_EQ(fake.terminal.output, "Error: Invalid board number specified for 'P' board type.\n");
  EXPECT_EQ(list.count, 0u);
}

// A second sled 3 is refused as a repeat. A later "0" is refused with the mix error because a
// numbered sled is already listed.
TEST_F(BoardNumberTest, ARepeatedSledIsReportedBeforeTheMixOfZeroAndNumbers) {
  ASSERT_TRUE(Add(BOARD_DRIVE_SLED, "3"));
  EXPECT_FALSE(Add(BOARD_DRIVE_SLED, "3"));
  EXPECT_EQ(fake.terminal.output,
            "Error: Board number specified more than once for 'S' board type.\n");
  fake.terminal.output.clear();
  EXPECT_FALSE(Add(BOARD_DRIVE_SLED, "0"));
  EXPECT_EQ(fake.terminal.output,
            "Error: Cannot specify both '0' and other number for multi-board type 'S'.\n");
  // A failed check sets no flag.
  EXPECT_FALSE(list.allBoardsRequested[BOARD_DRIVE_SLED]);
}

// A match needs both the type and the number among the first count entries. Sled 0 does not match
// the listed sled 2, and the picker at index 2 lies past count.
TEST(RequestLists, DuplicatesAreSameTypeAndSameNumber) {
  BoardTargetList list;
  list.entries[0] = {BOARD_DRIVE_SLED, 2, false, 0, "", false};
  list.entries[1] = {BOARD_MAIN, 0, false, 0, "", false};
  list.entries[2] = {BOARD_PICKER, 0, false, 0, "", false};  // beyond count: not in the list
  list.count = 2;
  EXPECT_TRUE(IsDuplicateTarget(list, BOARD_DRIVE_SLED, 2));
  EXPECT_TRUE(IsDuplicateTarget(list, BOARD_MAIN, 0));
  EXPECT_FALSE(IsDuplicateTarget(list, BOARD_DRIVE_SLED, 0));
  EXPECT_FALSE(IsDuplicateTarget(list, BOARD_PICKER, 0));
}

// A 300-character name is stored whole. An empty name and no name are both accepted and leave
// ownFile empty.
TEST(RequestLists, StoresAFileNameOnlyWhenThereIsOne) {
  fake::FakePlatform fake;
  Console console(fake.terminal);
  BoardTargetList list;
  const std::string longName(300, 'n');  // no length limit of our own
  EXPECT_TRUE(StoreTargetFileName(console, list, longName));
  EXPECT_EQ(list.Adding().ownFile, longName);
  list.Adding() = BoardTarget{};
  EXPECT_TRUE(StoreTargetFileName(console, list, ""));
  EXPECT_TRUE(StoreTargetFileName(console, list, std::nullopt));
  EXPECT_EQ(list.Adding().ownFile, "");
}

// Identity starts with count 5, yet both lists come back with count 4. Their first four slots are
// rewritten as main, display, picker and sled, each with number 0. Application entries get no own
// file and have verifyFirst set; identity entries have downloadBound set and take the values in
// expected. The sled flags come back as they were set, even though the default sled entry has
// number 0.
TEST(RequestLists, DefaultsFillFourSlotsOfBothListsAndLeaveTheRestAlone) {
  BoardTargetList application;
  BoardTargetList identity;
  identity.entries[0] = {BOARD_MAIN, 0, true, 0x1234, "", false};
  identity.entries[4] = {BOARD_PICKER, 0, true, 0x4444, "", false};
  identity.count = 5;
  application.oneBoardRequested[BOARD_DRIVE_SLED] = true;

  ApplyDefaultRequests(application, identity);

  ASSERT_EQ(application.count, 4u);
  ASSERT_EQ(identity.count, 4u);
  const std::array<std::pair<BoardTypeId, std::uint16_t>, 4> expected{{{BOARD_MAIN, 0xFFFF},
                                                                       {BOARD_DISPLAY, 0xF1FF},
                                                                       {BOARD_PICKER, 0xFFFF},
                                                                       {BOARD_DRIVE_SLED, 0xF0FF}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(application.entries[i].boardType, expected[i].first);
    EXPECT_EQ(application.entries[i].boardNumber, 0);
    EXPECT_EQ(application.entries[i].ownFile, "");
    EXPECT_TRUE(application.entries[i].verifyFirst);
    EXPECT_EQ(identity.entries[i].boardType, expected[i].first);
    EXPECT_EQ(identity.entries[i].boardNumber, 0);
    EXPECT_TRUE(identity.entries[i].downloadBound);
    EXPECT_EQ(identity.entries[i].identityValue, expected[i].second);
  }
  EXPECT_TRUE(application.oneBoardRequested[BOARD_DRIVE_SLED]);
  EXPECT_FALSE(application.allBoardsRequested[BOARD_DRIVE_SLED]);
}

// An entry with a number matches only that board, and one with 0 matches every board of its type.
// Entries past count are ignored. Main's entry is found even though its third field is false.
TEST(RequestLists, AnIdentityGoesToTheBoardItNamesOrToEveryBoardOfItsType) {
  BoardTargetList identity;
  identity.entries[0] = {BOARD_DRIVE_SLED, 1, true, 0xF0FF, "", false};
  identity.entries[1] = {BOARD_MAIN, 0, false, 0x1111, "", false};
  identity.entries[2] = {BOARD_DRIVE_SLED, 3, true, 0xF0F0, "", false};
  identity.entries[3] = {BOARD_PICKER, 0, true, 0x2222, "", false};  // beyond count
  identity.count = 3;
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DRIVE_SLED, 1),
            std::optional<std::uint16_t>(0xF0FF));
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DRIVE_SLED, 3),
            std::optional<std::uint16_t>(0xF0F0));
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DRIVE_SLED, 2), std::nullopt) << "named by none";
  EXPECT_EQ(FindIdentityForType(identity, BOARD_MAIN, 0), std::optional<std::uint16_t>(0x1111));
  EXPECT_EQ(FindIdentityForType(identity, BOARD_PICKER, 0), std::nullopt);
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DISPLAY, 0), std::nullopt);

  // A request for all sleds reaches every sled; one later in the list for one sled overrides it
  // there, and an earlier one is overridden by it.
  identity.entries[3] = {BOARD_DRIVE_SLED, 0, false, 0x5555, "", false};
  // The last matching entry wins. For S1 the all-sleds entry at index 3 replaces the S1 entry at
  // index 0, giving 0x5555, while the S6 entry at index 4 comes after it and gives 0x6666.
  identity.entries[4] = {BOARD_DRIVE_SLED, 6, false, 0x6666, "", false};
  identity.count = 5;
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DRIVE_SLED, 1),
            std::optional<std::uint16_t>(0x5555));
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DRIVE_SLED, 2),
            std::optional<std::uint16_t>(0x5555));
  EXPECT_EQ(FindIdentityForType(identity, BOARD_DRIVE_SLED, 6),
            std::optional<std::uint16_t>(0x6666));
}

}  // namespace
}  // namespace dl::test
