// The options that ask for work on boards: what they add to the lists, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.h"

namespace dl::test {
namespace {

// One refused command line: `args` leave out the program name, which the harness adds, `message`
// is the whole expected output after the platform line except the pause prompt, and `name` becomes
// the case's test name.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;
  bool allLetters = false;  // run with option strings that name every letter
};

// Printed as its name, so that the test listing and ctest show the case rather than its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusedBoardRequests : public ::testing::TestWithParam<RefusalCase> {};

// The output must equal the message plus the pause prompt exactly, so a refusal may print nothing
// else, not even a second message, before the program ends with 1.
TEST_P(RefusedBoardRequests, PrintTheirMessageAndEndWithOne) {
  AppHarness harness;
  const ProgramResult result = harness.RunProgram(
      GetParam().args, GetParam().allLetters ? kAllLetters : kShippedOptionStrings);
  EXPECT_EQ(result.output, GetParam().message + std::string(kPausePrompt));
  EXPECT_EQ(result.exitCode, 1);
}

// Shared by every 'K' value that is not an accepted hex form: no 0x prefix, a non-hex digit, five
// digits, or the prefix with no digits.
const std::string kHexMessage =
    "Error: You must enter a hex number when specifying identity values with the 'K' option.\n";

// The name lambda turns each case's `name` into the test name, so names must stay unique and
// usable as identifiers. Cases marked true use letters (T, R, B, I) that are reached only through
// kAllLetters. Duplicate messages name the letter as typed ('m', 'k', 'r', 'i'), while
// board-number messages always name the table letter 'S', even for "/sx". "/S2" then "/S2b.img" is
// still a repeat although the second names a file.
INSTANTIATE_TEST_SUITE_P(
    Letters, RefusedBoardRequests,
    ::testing::Values(
        RefusalCase{"SledWithoutNumber",
                    {"/S"},
                    "You must enter a board number ('0' for all) with the 'S' option.\n"},
        RefusalCase{
            "SledSeven", {"/S7"}, "Error: Invalid board number specified for 'S' board type.\n"},
        RefusalCase{"SledLetterAsNumberUsesTheTableLetter",
                    {"/sx"},
                    "Error: Invalid board number specified for 'S' board type.\n"},
        RefusalCase{"SledHexDigitAboveCount",
                    {"/SA"},
                    "Error: Invalid board number specified for 'S' board type.\n"},
        RefusalCase{"SledEmptyWord",
                    {"/S", ""},
                    "Error: Invalid board number specified for 'S' board type.\n"},
        RefusalCase{"MainTwiceNamesTheLetterAsTyped",
                    {"/M", "/m"},
                    "Error: Duplicate entry specified for the 'm' option.\n"},
        RefusalCase{"DisplayTwice",
                    {"/D", "/Dxyz"},
                    "Error: Duplicate entry specified for the 'D' option.\n"},
        RefusalCase{"AllSledsThenOne",
                    {"/S0", "/S1"},
                    "Error: Cannot specify both '0' and other number for multi-board type 'S'.\n"},
        RefusalCase{"OneSledThenAll",
                    {"/S1", "/s0"},
                    "Error: Cannot specify both '0' and other number for multi-board type 'S'.\n"},
        RefusalCase{"SameSledTwice",
                    {"/S2", "/S2b.img"},
                    "Error: Board number specified more than once for 'S' board type.\n"},
        RefusalCase{"AllSledsTwice",
                    {"/S0", "/S0"},
                    "Error: Board number specified more than once for 'S' board type.\n"},
        RefusalCase{
            "SledFileTooLong",
            {"/S1" + std::string(5000, 'x')},
            "Error: The file name with the 'S' option is not a path this system can open.\n"},
        RefusalCase{"IdentityWithoutArgument",
                    {"/K"},
                    "You must enter a board specifier and hex value with the 'K' option.\n"},
        RefusalCase{"IdentityWithoutPrefix", {"/KMF1FF"}, kHexMessage},
        RefusalCase{"IdentityBadDigit", {"/KM0xG"}, kHexMessage},
        RefusalCase{"IdentityFiveDigits", {"/K", "M0x12345"}, kHexMessage},
        RefusalCase{"IdentityPrefixOnly", {"/KD0x"}, kHexMessage},
        RefusalCase{
            "IdentityLowerLetterNamed",
            {"/kP0x1G"},
            "Error: You must enter a hex number when specifying identity values with the 'k' "
            "option.\n"},
        RefusalCase{
            "IdentityUnknownBoard", {"/KQ0x1"}, "Invalid board specifier for the 'K' option.\n"},
        RefusalCase{
            "IdentityEmptyWord", {"/K", ""}, "Invalid board specifier for the 'K' option.\n"},
        RefusalCase{"IdentitySledWithoutNumber",
                    {"/KS"},
                    "Error: Invalid board number specified for 'S' board type.\n"},
        RefusalCase{"IdentitySledSeven",
                    {"/KS70x1"},
                    "Error: Invalid board number specified for 'S' board type.\n"},
        RefusalCase{"IdentitySledTwice",
                    {"/KS10x1", "/KS10x2"},
                    "Error: Board number specified more than once for 'S' board type.\n"},
        RefusalCase{"IdentityMainTwice",
                    {"/KM0x1", "/km0x2"},
                    "Error: Duplicate entry specified for the 'k' option.\n"},
        RefusalCase{"TowerNumberAboveZero",
                    {"/T1"},
                    "Error: Invalid board number specified for 'T' board type.\n",
                    true},
        RefusalCase{"RackTwice",
                    {"/R0", "/r0"},
                    "Error: Duplicate entry specified for the 'r' option.\n",
                    true},
        RefusalCase{"BootWithoutArgument",
                    {"/B"},
                    "You must enter a paramater with the 'B' option.\n",
                    true},
        RefusalCase{"BootUnknownBoard",
                    {"/BQ"},
                    "Error: Invalid board specifier for the 'B' option.\n",
                    true},
        RefusalCase{"BootWebfootIsNoRequest",
                    {"/bW"},
                    "Error: Invalid board specifier for the 'b' option.\n",
                    true},
        RefusalCase{"BootMainTwice",
                    {"/BM", "/BMa.img"},
                    "Error: Duplicate entry specified for the 'B' option.\n",
                    true},
        RefusalCase{"BootSledSeven",
                    {"/BS7"},
                    "Error: Invalid board number specified for 'S' board type.\n",
                    true},
        RefusalCase{"StandaloneIdentityTwice",
                    {"/ID0x1", "/iD0x2"},
                    "Error: Duplicate entry specified for the 'i' option.\n",
                    true}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// ReadOnly runs only the option loop, so the lists can be read afterwards. "/S" "2" shows the
// argument may come as the next word. "/Pignored" still adds a picker entry with an empty ownFile,
// so text after P is not kept as a file.
TEST(BoardRequests, ApplicationRequestsJoinTheListInCommandLineOrder) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/m", "/S1sled.img", "/S", "2", "/D", "/Pignored"}), Step::kGoOn);
  const BoardTargetList& list = harness.run().application;
  // Five entries for five options: each request appends one entry, in the order given on the
  // command line.
  ASSERT_EQ(list.count, 5u);
  const std::vector<std::tuple<BoardTypeId, int, std::string>> expected{
      {BOARD_MAIN, 0, ""},
      {BOARD_DRIVE_SLED, 1, "sled.img"},
      {BOARD_DRIVE_SLED, 2, ""},
      {BOARD_DISPLAY, 0, ""},
      {BOARD_PICKER, 0, ""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const BoardTarget& entry = list.entries[i];
    EXPECT_EQ(entry.boardType, std::get<0>(expected[i])) << i;
    EXPECT_EQ(entry.boardNumber, std::get<1>(expected[i])) << i;
    EXPECT_EQ(entry.ownFile, std::get<2>(expected[i])) << i;
    // An explicitly requested board is downloaded without asking it first.
    EXPECT_FALSE(entry.verifyFirst) << i;
  }
  // A numbered sled sets oneBoardRequested for the sled type, and allBoardsRequested stays clear;
  // the two flags are what the "0 and other number" refusals in the cases above depend on.
  EXPECT_TRUE(list.oneBoardRequested[BOARD_DRIVE_SLED]);
  EXPECT_FALSE(list.allBoardsRequested[BOARD_DRIVE_SLED]);
  EXPECT_EQ(harness.run().identity.count, 0u);
  EXPECT_EQ(harness.run().boot.count, 0u);
}

// "/S0" stands for all sleds: it is stored as a single entry with board number 0 and the
// all-boards flag, not as six entries.
TEST(BoardRequests, AllSledsIsOneEntryWithNumberZero) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/S0"}), Step::kGoOn);
  ASSERT_EQ(harness.run().application.count, 1u);
  EXPECT_EQ(harness.run().application.entries[0].boardNumber, 0);
  EXPECT_TRUE(harness.run().application.allBoardsRequested[BOARD_DRIVE_SLED]);
}

// 'K' values go to the identity list, not the application list. Lowercase hex is accepted
// ("0xf0ff" gives 0xF0FF), and a short value is filled on the right: "0x1" is stored as 0x1000.
TEST(BoardRequests, IdentityRequestsAreDownloadBoundWithK) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/KM0xF1FF", "/kS30xf0ff", "/K", "D0x1"}), Step::kGoOn);
  const BoardTargetList& list = harness.run().identity;
  ASSERT_EQ(list.count, 3u);
  const std::vector<std::tuple<BoardTypeId, int, std::uint16_t>> expected{
      {BOARD_MAIN, 0, 0xF1FF}, {BOARD_DRIVE_SLED, 3, 0xF0FF}, {BOARD_DISPLAY, 0, 0x1000}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(list.entries[i].boardType, std::get<0>(expected[i])) << i;
    EXPECT_EQ(list.entries[i].boardNumber, std::get<1>(expected[i])) << i;
    EXPECT_EQ(list.entries[i].identityValue, std::get<2>(expected[i])) << i;
    EXPECT_TRUE(list.entries[i].downloadBound) << i;
  }
  EXPECT_EQ(harness.run().application.count, 0u);
}

TEST(BoardRequests, DisabledLettersAddTheirRequestsOnceEnabled) {
  AppHarness harness;
  ASSERT_EQ(
      harness.ReadOnly({"/T0", "/R", "0rack.img", "/IS00xF0FF", "/BMboot.img", "/bs2", "/BT0t.img"},
                       kAllLetters),
      Step::kGoOn);
  const dl::Run& run = harness.run();
  ASSERT_EQ(run.application.count, 2u);
  EXPECT_EQ(run.application.entries[0].boardType, BOARD_TOWER);
  EXPECT_EQ(run.application.entries[1].boardType, BOARD_RACK);
  EXPECT_EQ(run.application.entries[1].ownFile, "rack.img");

  // An identity from 'I' is stored with downloadBound false, whereas every 'K' identity is
  // download-bound.
  ASSERT_EQ(run.identity.count, 1u);
  EXPECT_FALSE(run.identity.entries[0].downloadBound);
  EXPECT_EQ(run.identity.entries[0].identityValue, 0xF0FF);

  // Boot entries keep their order and own files: "/bs2" gives sled 2 with no file, and "/BT0t.img"
  // gives tower 0 with t.img.
  ASSERT_EQ(run.boot.count, 3u);
  EXPECT_EQ(run.boot.entries[0].boardType, BOARD_MAIN);
  EXPECT_EQ(run.boot.entries[0].ownFile, "boot.img");
  EXPECT_EQ(run.boot.entries[1].boardType, BOARD_DRIVE_SLED);
  EXPECT_EQ(run.boot.entries[1].boardNumber, 2);
  EXPECT_EQ(run.boot.entries[1].ownFile, "");
  EXPECT_EQ(run.boot.entries[2].boardType, BOARD_TOWER);
  EXPECT_EQ(run.boot.entries[2].ownFile, "t.img");
}

// All sleds and a tower are different boards: the tower's number 0 is not a repeated sled number.
TEST(BoardRequests, ATowerBesideAllSledsIsNoRepeat) {
  // Repeats are judged per board type and per list: S0 and T0 share number 0 but not the type, and
  // the same holds in the boot list, so each list ends with two entries.
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/S0", "/T0", "/BS0", "/BR0"}, kAllLetters), Step::kGoOn);
  EXPECT_EQ(harness.run().application.count, 2u);
  EXPECT_EQ(harness.run().boot.count, 2u);
}

// With every letter enabled a list holds at most eleven distinct boards; more is a repeat.
TEST(BoardRequests, EveryBoardOnceFillsElevenSlotsAndNoMore) {
  // M, D, P, T0, R0 and sleds 1 to 6 make 3 + 2 + 6 = 11 distinct boards, filling the application
  // list.
  AppHarness harness;
  ASSERT_EQ(
      harness.ReadOnly({"/M", "/D", "/P", "/T0", "/R0", "/S1", "/S2", "/S3", "/S4", "/S5", "/S6"},
                       kAllLetters),
      Step::kGoOn);
  EXPECT_EQ(harness.run().application.count, 11u);
  // Each further request is refused: "/M", "/S3" and "/T0" repeat a board, and "/S0" mixes all
  // sleds with numbered ones. The count staying at 11 shows a refusal adds nothing.
  for (const char* again : {"/M", "/S3", "/S0", "/T0"}) {
    // The letter is again[1]; an argument is passed only when text follows the letter, so "/M"
    // gets none. Calling DispatchOption directly keeps the same run record, so the eleven entries
    // are still present.
    EXPECT_EQ(DispatchOption(harness.run(), again[1],
                             again[2] ? OptionArgument(again + 2) : OptionArgument(),
                             kAllLetters.documented),
              Step::kEndFailure)
        << again;
  }
  EXPECT_EQ(harness.run().application.count, 11u);
}

}  // namespace
}  // namespace dl::test
