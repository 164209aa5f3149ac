// The table of contents, compared whole, byte for byte.
#include "lif/lif_contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lif_writer.h"
#include "platform/fake/fake_platform.h"

namespace dl::test {
namespace {

using lif::BuildLif;
using lif::Entry;
using lif::EntryDescription;
using lif::LifDescription;

// Runs PrintLifContents against a fake terminal and returns everything it wrote, so a test can
// compare the whole listing as one string.
std::string Listing(std::span<const std::uint8_t> file) {
  fake::FakeTerminal terminal;
  Console console(terminal);
  PrintLifContents(console, file);
  return terminal.output;
}

EntryDescription Main() {
  // Eight data bytes give the "Length: 0x00000008 - 8" line and move the next entry's offset from
  // 0x84 to 0x8C in kEntryBlocks.
  EntryDescription main = Entry(BOARD_MAIN, {1, 2, 3, 4, 5, 6, 7, 8});
  // The flash address and checksum are printed as eight lower-case hex digits, here 0x00010000 and
  // 0x0000abcd.
  main.flashAddress = 0x10000;
  main.checksum = 0xABCD;
  main.revision = {5, 1, 7, 32};  // stored as 25 01 00 07
  main.date = {2003, 12, 31};     // stored as 07 D3 0C 1F
  return main;
}

// boot, main, identity and EOD.
LifDescription TypicalK100() {
  // Left at its default library name, the description lists as "K100    " and a Korval 100. The
  // builder appends an EOD entry after these three, so the directory holds four entries.
  LifDescription description;
  description.version = 0x00010200;
  // Boot's four bytes come first in the data area. Its listed offset 0x80 is relative to the
  // directory at 0x20, just past the directory's 4 × 32 = 128 bytes.
  EntryDescription boot = Entry(BOARD_BOOT, {'B', 'O', 'O', 'T'});
  boot.checksum = 0xDEADBEEF;
  boot.revision = {5, 3, 12, 16};
  boot.date = {2003, 5, 14};
  description.entries.push_back(boot);
  description.entries.push_back(Main());
  // No checksum is set here. The expected 0x000003df equals the sum of the four data bytes: 0xF1 +
  // 0xFF + 0xF0 + 0xFF = 991.
  description.entries.push_back(Entry(BOARD_IDENTITY, {0xF1, 0xFF, 0xF0, 0xFF}));
  return description;
}

// Main's block is printed twice, once in the list and again after "Found main". Its revision
// prints as 5.1.7 with 32 after the dash, and its date as month/day/year.
constexpr const char* kMainBlock =
    "Board:          (main    )\n"
    "Offset:         0x00000084\n"
    "Length:         0x00000008 - 8\n"
    "Flash Addr:     0x00010000\n"
    "Checksum:       0x0000abcd\n"
    "Revision:       5.1.7 - 32\n"
    "Date:           12/31/2003\n";

// There is one block per directory entry, each opened by "-----". Names are padded to eight
// characters in parentheses. Offsets grow by each data length (0x80 + 4 = 0x84, + 8 = 0x8C, + 4 =
// 0x90). The appended EOD entry prints zeros throughout.
constexpr const char* kEntryBlocks =
    "-----\n"
    "Board:          (boot    )\n"
    "Offset:         0x00000080\n"
    "Length:         0x00000004 - 4\n"
    "Flash Addr:     0x00000000\n"
    "Checksum:       0xdeadbeef\n"
    "Revision:       5.3.12 - 16\n"
    "Date:           5/14/2003\n"
    "-----\n"
    "Board:          (main    )\n"
    "Offset:         0x00000084\n"
    "Length:         0x00000008 - 8\n"
    "Flash Addr:     0x00010000\n"
    "Checksum:       0x0000abcd\n"
    "Revision:       5.1.7 - 32\n"
    "Date:           12/31/2003\n"
    "-----\n"
    "Board:          (identity)\n"
    "Offset:         0x0000008c\n"
    "Length:         0x00000004 - 4\n"
    "Flash Addr:     0x00000000\n"
    "Checksum:       0x000003df\n"
    "Revision:       0.0.0 - 0\n"
    "Date:           0/0/0\n"
    "-----\n"
    "Board:          (EOD     )\n"
    "Offset:         0x00000090\n"
    "Length:         0x00000000 - 0\n"
    "Flash Addr:     0x00000000\n"
    "Checksum:       0x00000000\n"
    "Revision:       0.0.0 - 0\n"
    "Date:           0/0/0\n";

TEST(LifContents, ValidK100FileListsHeaderEveryEntryAndMainAgain) {
  // "128 (4)" is the directory length in bytes followed by its entry count, 128 / 32. The file
  // data starts right after the directory, at 0x20 + 128 = 0xa0, and holds 4 + 8 + 4 = 16 bytes.
  const std::string expected = std::string(
                                   "LIF is for a Korval 100\n"
                                   "Magic:          (LIF )\n"
                                   "Version:        0x00010200\n"
                                   "Library Name:   K100    \n"
                                   "Directory:      0x00000020 - 128 (4)\n"
                                   "Filedata:       0x000000a0 - 16\n") +
                               kEntryBlocks + "=====\nFound main\n" + kMainBlock;
  EXPECT_EQ(Listing(BuildLif(TypicalK100())), expected);
}

// Remarks follow the block of the entry they are for; the listing is otherwise the same.
TEST(LifContents, RemarksFollowTheirEntrysBlock) {
  const std::vector<std::uint8_t> file = BuildLif(TypicalK100());
  fake::FakeTerminal terminal;
  Console console(terminal);
  std::vector<std::size_t> asked;
  // The callback is asked once per listed entry, with its index and its decoded entry. Any text it
  // returns is printed right after that entry's block, and an empty string adds nothing.
  PrintLifContents(console, file, [&asked](std::size_t index, const LifDirectoryEntry& entry) {
    asked.push_back(index);
    return index == 1 ? std::string("Note:           about ") + entry.name.data() + "\n"
                      : std::string();
  });
  // The expected text is the plain listing with the note inserted. find returns the first of the
  // two identical main Date lines, the one inside the list, so the repeat after "Found main" gets
  // no note.
  std::string expected = Listing(file);
  const std::string mainBlockEnd = "Date:           12/31/2003\n";
  expected.insert(expected.find(mainBlockEnd) + mainBlockEnd.size(),
                  "Note:           about main    \n");
  EXPECT_EQ(terminal.output, expected);
  EXPECT_EQ(asked, (std::vector<std::size_t>{0, 1, 2, 3}));  // not for main's block again
}

TEST(LifContents, InvalidFileIsListedAllTheSameAfterAnUnfinishedFirstLine) {
  LifDescription description = TypicalK100();
  description.magic = "LIF1";
  description.libraryName = "K1000";  // a good name does not save a bad magic
  // The first line has no line end, so "Magic:" follows it directly. All that comes after it
  // matches the valid listing, with "K1000" padded to eight characters.
  const std::string expected = std::string(
                                   "Invalid LIF or unknown library typeMagic:          (LIF1)\n"
                                   "Version:        0x00010200\n"
                                   "Library Name:   K1000   \n"
                                   "Directory:      0x00000020 - 128 (4)\n"
                                   "Filedata:       0x000000a0 - 16\n") +
                               kEntryBlocks + "=====\nFound main\n" + kMainBlock;
  EXPECT_EQ(Listing(BuildLif(description)), expected);
}

TEST(LifContents, K1000FileIsNamed) {
  LifDescription description = TypicalK100();
  description.libraryName = "K1000";
  // The 48 characters cover exactly the first two lines: 25 for the Korval line and 23 for the
  // magic line.
  EXPECT_EQ(Listing(BuildLif(description)).substr(0, 48),
            "LIF is for a Korval 1000\nMagic:          (LIF )\n");
}

TEST(LifContents, DirectoryPastTheEndListsWhatIsThereAndSaysSo) {
  // Main plus the appended EOD makes 32 header bytes, 64 of directory and 8 of data, 104 in all.
  // The data sits right after the two written entries, at 0x60, whatever directory length the
  // header claims.
  LifDescription description;
  description.entries.push_back(Main());
  description.directoryLength = 0x100;  // eight entries claimed, two in a 104-byte file
  // The 72 bytes from 0x20 to the end hold two whole entries, so two blocks come before the note,
  // and main is still found and shown again afterwards.
  const std::string expected =
      "LIF is for a Korval 100\n"
      "Magic:          (LIF )\n"
      "Version:        0x00000000\n"
      "Library Name:   K100    \n"
      "Directory:      0x00000020 - 256 (8)\n"
      "Filedata:       0x00000060 - 8\n"
      "-----\n"
      "Board:          (main    )\n"
      "Offset:         0x00000040\n"
      "Length:         0x00000008 - 8\n"
      "Flash Addr:     0x00010000\n"
      "Checksum:       0x0000abcd\n"
      "Revision:       5.1.7 - 32\n"
      "Date:           12/31/2003\n"
      "-----\n"
      "Board:          (EOD     )\n"
      "Offset:         0x00000048\n"
      "Length:         0x00000000 - 0\n"
      "Flash Addr:     0x00000000\n"
      "Checksum:       0x00000000\n"
      "Revision:       0.0.0 - 0\n"
      "Date:           0/0/0\n"
      "Directory runs past the end of the file: 2 of 8 entries lie within its 104 bytes.\n"
      "=====\n"
      "Found main\n"
      "Board:          (main    )\n"
      "Offset:         0x00000040\n"
      "Length:         0x00000008 - 8\n"
      "Flash Addr:     0x00010000\n"
      "Checksum:       0x0000abcd\n"
      "Revision:       5.1.7 - 32\n"
      "Date:           12/31/2003\n";
  EXPECT_EQ(Listing(BuildLif(description)), expected);

  // A directory that starts past the end lists nothing, but says why.
  description.directoryOffset = 0x7FFFFFFF;
  // With the directory starting beyond the file, no entry is listed and the search finds nothing.
  // So neither "-----" blocks nor the "Found main" section appear.
  const std::string listing = Listing(BuildLif(description));
  EXPECT_NE(listing.find("Directory:      0x7fffffff - 256 (8)\n"
                         "Filedata:       0x00000060 - 8\n"
                         "Directory runs past the end of the file: 0 of 8 entries lie within its "
                         "104 bytes.\n"),
            std::string::npos)
      << listing;
  EXPECT_EQ(listing.find("-----"), std::string::npos);
  EXPECT_EQ(listing.find("Found main"), std::string::npos);
}

TEST(LifContents, FileShorterThanAHeaderIsListedWithZerosAndANote) {
  const std::vector<std::uint8_t> bytes{'L', 'I', 'F', ' ', 'K', '1'};
  // The six bytes fill the magic and the first two bytes of the version, 'K' and '1', giving
  // 0x4b31 in its high half. Every field past them reads as zero, and the empty library name
  // leaves the first line invalid.
  EXPECT_EQ(Listing(bytes),
            "Invalid LIF or unknown library typeMagic:          (LIF )\n"
            "Version:        0x4b310000\n"
            "Library Name:   \n"
            "Directory:      0x00000000 - 0 (0)\n"
            "Filedata:       0x00000000 - 0\n"
            "Header runs past the end of the file: 6 of 32 bytes read.\n");
  // An empty input still prints the header lines, with an empty magic. The 57 characters reach
  // three letters into the version line.
  EXPECT_EQ(Listing({}).substr(0, 57),
            "Invalid LIF or unknown library typeMagic:          ()\nVer");
}

TEST(LifContents, MainIsShownAgainOnlyWhenTheSearchFindsIt) {
  // Each case gives the number of "-----" blocks expected and whether the "Found main" section
  // follows.
  struct Case {
    const char* what;
    LifDescription description;
    std::size_t blocks;
    bool foundMain;
  };
  // Block counts include the EOD entry the builder appends unless appendEod is false. Boot and
  // picker here therefore list three blocks.
  LifDescription noMain;
  noMain.entries = {Entry(BOARD_BOOT), Entry(BOARD_PICKER)};
  LifDescription afterEod;
  // Main stands after an explicit EOD, and none is appended. All three entries are listed, but the
  // search stops at the EOD.
  afterEod.entries = {Entry(BOARD_BOOT), Entry(BOARD_EOD), Main()};
  afterEod.appendEod = false;
  LifDescription afterTwelve;
  // Twelve fillers put main thirteenth, one past the twelve entries the search examines. Thirteen
  // entries plus the EOD give fourteen blocks.
  afterTwelve.entries.assign(12, Entry(BOARD_COMMENT));
  afterTwelve.entries.push_back(Main());
  LifDescription twelfth;
  twelfth.entries.assign(11, Entry(BOARD_COMMENT));
  twelfth.entries.push_back(Main());
  LifDescription lengthBelow32;  // lists nothing, but the search still runs
  lengthBelow32.entries.push_back(Main());
  // Thirty-one bytes hold no whole entry, so nothing is listed. Main is still found, because the
  // search does not go by the directory length.
  lengthBelow32.directoryLength = 31;
  LifDescription unknownNames;
  unknownNames.entries = {Entry(BOARD_BOOT), Entry(BOARD_BOOT), Main()};
  // Neither eight NULs nor "MAIN" names a known board, yet both are listed as blocks, and main is
  // found third.
  unknownNames.entries[0].name = std::string("\0\0\0\0\0\0\0\0", 8);
  unknownNames.entries[1].name = "MAIN";
  const Case cases[] = {
      {"no main entry", noMain, 3, false},
      {"main after EOD is listed but not found", afterEod, 3, false},
      {"main after the twelfth entry", afterTwelve, 14, false},
      {"main as the twelfth entry", twelfth, 13, true},
      {"directory length below 32", lengthBelow32, 0, true},
      {"unknown names are listed too", unknownNames, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string listing = Listing(BuildLif(c.description));
    std::size_t blocks = 0;
    // Counts block separators. Each search starts one past the last hit, so every occurrence is
    // counted; "=====" never matches the pattern.
    for (std::size_t at = listing.find("-----\n"); at != std::string::npos;
         at = listing.find("-----\n", at + 1)) {
      ++blocks;
    }
    EXPECT_EQ(blocks, c.blocks);
    const std::size_t found = listing.find("=====\nFound main\nBoard:          (main    )\n");
    EXPECT_EQ(found != std::string::npos, c.foundMain);
    if (!c.foundMain) {
      // When main is not found, the listing has no "=====" separator at all.
      EXPECT_EQ(listing.find("====="), std::string::npos);
    }
  }
}

TEST(LifContents, NamesAndTextsArePrintedAsTheyAre) {
  LifDescription description;
  // Format specifiers in names are printed literally. "K%s%n" is padded with three spaces to eight
  // characters.
  description.libraryName = "K%s%n";
  description.entries = {Entry(BOARD_BOOT)};
  description.entries[0].name = "%d%s";
  const std::string listing = Listing(BuildLif(description));
  EXPECT_NE(listing.find("Library Name:   K%s%n   \n"), std::string::npos);
  EXPECT_NE(listing.find("Board:          (%d%s    )\n"), std::string::npos);
}

}  // namespace
}  // namespace dl::test

namespace dl::test {
namespace {

// A file's names are its own text: an escape sequence in them is shown, never obeyed by the
// terminal, and the rest of the listing is as ever.
TEST(LifContents, ControlCharactersInTheFilesNamesAreShownEscaped) {
  LifDescription description = TypicalK100();
  description.magic = "LIF\x07";
  // K, 1, 0, 0, ESC, [, 2 and J make eight bytes, so no padding follows the escaped text.
  description.libraryName = "K100\x1b[2J";
  // Escape, BEL and DEL are each shown as backslash-x with two upper-case hex digits. The trailing
  // space is kept as it is.
  description.entries[0].name = "\x1b]0;x\x07\x7f ";
  const std::string listing = Listing(BuildLif(description));
  EXPECT_NE(listing.find("Magic:          (LIF\\x07)\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Library Name:   K100\\x1B[2J\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Board:          (\\x1B]0;x\\x07\\x7F )\n"), std::string::npos) << listing;
  // Every character of the whole listing must be a line end, or a printable character other than
  // DEL.
  for (const char c : listing)
    EXPECT_TRUE(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)) << int{c};
}

}  // namespace
}  // namespace dl::test
