// The passes' checks on file bytes alone: which image goes where, and every refusal in its order.
#include "update/image_checks.h"

#include <gtest/gtest.h>

#include "support/library_images.h"

namespace dl::test {
namespace {

using enum PersonalityMode;

// Builds a pass for a file given without the second flag, so it is read as a LIF, unlike the
// {file, true} form the own-image tests use. The defaults are a main board, a personality verified
// against 0xF1FF and the identity check on.
PassImage Application(const std::vector<std::uint8_t>& file, BoardTypeId type = BOARD_MAIN,
                      PersonalityChoice personality = {PERSONALITY_VERIFY, 0xF1FF},
                      IdentityCheck identityCheck = IdentityCheck::kOn) {
  return CheckApplicationImage(type, {file}, personality, identityCheck);
}

// Default library LIF contents, except that the identity record holds `values`. The tests use it
// to give a badging that differs from 0xF1FF, or one that matches only in a later position.
LibraryLifContents WithIdentities(std::vector<std::uint16_t> values) {
  LibraryLifContents contents;
  contents.identities = std::move(values);
  return contents;
}

// Own images carry no revision, and with PERSONALITY_KEEP nothing is verified, so the revision and
// the output stay empty. Main and display load at 0x10000, picker and sled at 0x4000, and boot
// code at 0.
TEST(OwnImage, GoesWholeToTheBoardsFixedAddress) {
  const std::vector<std::uint8_t> file(100, 0x5A);
  for (const auto& [type, load] :
       {std::pair{BOARD_MAIN, 0x10000u}, std::pair{BOARD_DISPLAY, 0x10000u},
        std::pair{BOARD_PICKER, 0x4000u}, std::pair{BOARD_DRIVE_SLED, 0x4000u}}) {
    const PassImage pass =
        CheckApplicationImage(type, {file, true}, {PERSONALITY_KEEP, 0}, IdentityCheck::kOn);
    EXPECT_TRUE(pass.Ready());
    EXPECT_EQ(pass.loadAddress, load);
    EXPECT_EQ(pass.image.data(), file.data()) << "the image is used in place";
    EXPECT_EQ(pass.image.size(), file.size());
    EXPECT_EQ(pass.revision, "");
    EXPECT_EQ(pass.output, "");
  }
  const PassImage boot = CheckBootImage({file, true});
  EXPECT_TRUE(boot.Ready());
  EXPECT_EQ(boot.loadAddress, 0u);
}

// The size limit is inclusive: a file of exactly kOwnImageMaxBytes bytes is ready, and one byte
// more is refused with kRefused rather than cut to fit. An empty file is refused with its own
// message.
TEST(OwnImage, ThatIsTooLongOrEmptyIsRefusedNotCut) {
  const std::vector<std::uint8_t> tooLong(kOwnImageMaxBytes + 1, 1);
  const PassImage pass = CheckApplicationImage(BOARD_DRIVE_SLED, {tooLong, true},
                                               {PERSONALITY_KEEP, 0}, IdentityCheck::kOn);
  EXPECT_FALSE(pass.Ready());
  EXPECT_EQ(pass.stop, PassStop::kRefused);
  EXPECT_EQ(pass.output,
            "Error: The image file is longer than 1500000 bytes; it is not downloaded.\n");
  const std::vector<std::uint8_t> exactly(kOwnImageMaxBytes, 1);
  EXPECT_TRUE(CheckBootImage({exactly, true}).Ready());
  EXPECT_EQ(CheckBootImage({{}, true}).output,
            "Error: The image file is empty; there is nothing to download.\n");
}

// The revision text is built from the LIF's revision field. For example, {6, 10, 345, 0x20} gives
// "6.10.0345": major and minor as they are, the third value padded to four digits, and the fourth
// value not shown. From the same file, a boot pass takes the boot entry and loads it at 0.
TEST(LifImage, GivesTheEntrysDataFlashAddressAndRevisionText) {
  const auto file = LibraryLifBytes();
  const PassImage pass = Application(file, BOARD_PICKER);
  ASSERT_TRUE(pass.Ready()) << pass.output;
  EXPECT_EQ(std::vector<std::uint8_t>(pass.image.begin(), pass.image.end()), LifImageFor('P'));
  EXPECT_EQ(pass.loadAddress, 0x4000u);
  EXPECT_EQ(pass.revision, "5.03.0012");
  EXPECT_EQ(pass.output,
            "Verifying personality match between LIF and library...\nIdentity match found.\n");

  LibraryLifContents later;
  later.revision = {6, 10, 345, 0x20};
  EXPECT_EQ(Application(LibraryLifBytes(later)).revision, "6.10.0345");
  const PassImage boot = CheckBootImage({file});
  ASSERT_TRUE(boot.Ready());
  EXPECT_EQ(std::vector<std::uint8_t>(boot.image.begin(), boot.image.end()), LifImageFor('B'));
  EXPECT_EQ(boot.loadAddress, 0u);
}

// One refused application pass: the file, the board and personality it is checked for, and the
// stop and full output expected.
struct RefusalCase {
  const char* name;
  std::vector<std::uint8_t> file;
  BoardTypeId type;
  PersonalityChoice personality;
  PassStop stop;
  std::string output;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class ApplicationChecks : public ::testing::TestWithParam<RefusalCase> {};

// Every refusal is decided from the file bytes and the choice alone, with the identity check on,
// before any line is opened.
TEST_P(ApplicationChecks, StopBeforeTheLineIsUsed) {
  const RefusalCase& c = GetParam();
  const PassImage pass = CheckApplicationImage(c.type, {c.file}, c.personality, IdentityCheck::kOn);
  EXPECT_EQ(pass.stop, c.stop);
  EXPECT_EQ(pass.output, c.output);
}

// Takes a pointer to one of LibraryLifContents' bool flags and clears it, so the built LIF leaves
// out that part (the identity record, the picker's entry or the boot entry).
LibraryLifContents Without(bool LibraryLifContents::*part) {
  LibraryLifContents contents;
  contents.*part = false;
  return contents;
}

LibraryLifContents Named(const char* libraryName) {
  LibraryLifContents contents;
  contents.libraryName = libraryName;
  return contents;
}

// Revision with the given major and fourth value, and 3.12 in between. A major of 4 is refused as
// a SCSI file and a major of 5 passes, whatever the fourth value holds.
LibraryLifContents Major(std::uint8_t major, std::uint8_t highNibble) {
  LibraryLifContents contents;
  contents.revision = {major, 3, 12, highNibble};
  return contents;
}

// A LIF whose identity record is a single byte: it holds no value at all.
std::vector<std::uint8_t> OneByteIdentity() {
  // The library LIF without its identity record, then an identity entry of one byte appended. Half
  // of a 16-bit value matches nothing, so verification reports a badging mismatch rather than a
  // missing record.
  lif::LifDescription lif = LibraryLif(Without(&LibraryLifContents::withIdentity));
  lif.entries.push_back(lif::Entry(BOARD_IDENTITY, {0xF1}));
  return lif::BuildLif(lif);
}

// Printed only in VERIFY mode, and only once the library type has passed. K1000Library and the
// PERSONALITY_NEW cases show no such line.
const std::string kVerifying = "Verifying personality match between LIF and library...\n";

// NoEntryForTheBoard passes verification before the picker's entry is found missing, and it stops
// with kNotInLif, not kRefused. AnotherLibrary and BadgingDiffers differ only in which value the
// LIF and the choice hold, and they get different messages.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ApplicationChecks,
    ::testing::Values(
        RefusalCase{"K1000Library",
                    LibraryLifBytes(Named("K1000")),
                    BOARD_MAIN,
                    {PERSONALITY_VERIFY, 0xF1FF},
                    PassStop::kRefused,
                    "Unknown libtype\n"},
        RefusalCase{"NotALif",
                    std::vector<std::uint8_t>(64, 'x'),
                    BOARD_MAIN,
                    {PERSONALITY_NEW, 0xF1FF},
                    PassStop::kRefused,
                    "Unknown libtype\n"},
        RefusalCase{"NoIdentityRecord",
                    LibraryLifBytes(Without(&LibraryLifContents::withIdentity)),
                    BOARD_MAIN,
                    {PERSONALITY_NEW, 0xF1FF},
                    PassStop::kRefused,
                    "Error: Identity record missing from LIF. Aborting all downloads.\n"},
        RefusalCase{"BadgingDiffers",
                    LibraryLifBytes(WithIdentities({0xF0FF})),
                    BOARD_MAIN,
                    {PERSONALITY_VERIFY, 0xF1FF},
                    PassStop::kRefused,
                    kVerifying + "Error: LIF file badging does not match that of the library.\n"},
        RefusalCase{"AnotherLibrary",
                    LibraryLifBytes(WithIdentities({0xF1FF})),
                    BOARD_DRIVE_SLED,
                    {PERSONALITY_VERIFY, 0xF5FF},
                    PassStop::kRefused,
                    kVerifying +
                        "Error: This download utility is for a OMT 4712 LUN-1 library.  You have "
                        "a different library.\n"},
        RefusalCase{"IdentityRecordWithoutValues",
                    OneByteIdentity(),
                    BOARD_MAIN,
                    {PERSONALITY_VERIFY, 0xF1FF},
                    PassStop::kRefused,
                    kVerifying + "Error: LIF file badging does not match that of the library.\n"},
        RefusalCase{
            "NoEntryForTheBoard",
            LibraryLifBytes(Without(&LibraryLifContents::withPicker)),
            BOARD_PICKER,
            {PERSONALITY_VERIFY, 0xF1FF},
            PassStop::kNotInLif,
            kVerifying + "Identity match found.\n" + "Skipping board type picker  , not in LIF\n"},
        RefusalCase{"ScsiImage",
                    LibraryLifBytes(Major(4, 0)),
                    BOARD_MAIN,
                    {PERSONALITY_NEW, 0xF1FF},
                    PassStop::kRefused,
                    "Error: The LIF file is a SCSI enabled file, however the library is LUN-1 "
                    "enabled.\n"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Major(4, 0x50) is refused and Major(5, 0x10) passes, so the value passed as the fourth field
// does not change the outcome either way.
TEST(LifImage, OnlyTheMajorRevisionsLowNibbleCounts) {
  EXPECT_TRUE(Application(LibraryLifBytes(Major(5, 0x10))).Ready());
  EXPECT_FALSE(Application(LibraryLifBytes(Major(4, 0x50))).Ready());
}

// The identity record is not read when the check is kOff, even under VERIFY with no record at all.
// It is not read under PERSONALITY_NEW either, which prints nothing. Under VERIFY, a match on the
// record's second value is enough.
TEST(LifImage, IdentityChecksAreSkippedWhenSwitchedOffOrNotNeeded) {
  const auto noIdentity = LibraryLifBytes(Without(&LibraryLifContents::withIdentity));
  EXPECT_TRUE(
      Application(noIdentity, BOARD_MAIN, {PERSONALITY_VERIFY, 0}, IdentityCheck::kOff).Ready());
  const PassImage newPersonality =
      Application(LibraryLifBytes(WithIdentities({0x1234})), BOARD_MAIN, {PERSONALITY_NEW, 0xF1FF});
  EXPECT_TRUE(newPersonality.Ready());
  EXPECT_EQ(newPersonality.output, "") << "no match is made for a new personality";
  const PassImage secondValue = Application(LibraryLifBytes(WithIdentities({0xF0FF, 0xF1FF})));
  EXPECT_TRUE(secondValue.Ready());
  EXPECT_EQ(secondValue.output, kVerifying + "Identity match found.\n");
}

// A K1000 library without an identity record reports only the library type, for application and
// boot passes alike. A boot pass then looks for the boot entry, not for the identity record.
TEST(LifImage, TheLibraryTypeIsCheckedBeforeTheIdentityRecord) {
  LibraryLifContents contents = Named("K1000");
  contents.withIdentity = false;
  EXPECT_EQ(Application(LibraryLifBytes(contents)).output, "Unknown libtype\n");
  EXPECT_EQ(CheckBootImage({LibraryLifBytes(contents)}).output, "Unknown libtype\n");
  EXPECT_EQ(CheckBootImage({LibraryLifBytes(Without(&LibraryLifContents::withBoot))}).output,
            "Cannot find boot code in LIF.\n");
}

// Files that claim more than they hold: refused where a request would use what lies outside, and
// only there.
TEST(UntrustedLif, AnEntryWhoseDataLiesBeyondTheFileIsRefused) {
  // The main entry now claims 0x100000 bytes, more than the file holds. Only the entry a pass uses
  // is checked against the file's end, so the display's pass from the same file is ready.
  lif::LifDescription lif = LibraryLif();
  lif.entries[1].length = 0x100000;  // main
  const auto file = lif::BuildLif(lif);
  const PassImage pass = Application(file, BOARD_MAIN);
  EXPECT_EQ(pass.stop, PassStop::kRefused);
  EXPECT_NE(pass.output.find("Error: The data of LIF entry (main    ) reaches past the end"),
            std::string::npos)
      << pass.output;
  EXPECT_TRUE(Application(file, BOARD_DISPLAY).Ready()) << "the display's image is sound";
}

TEST(UntrustedLif, AnIdentityRecordBeyondTheFileIsRefusedOnlyWhereItIsRead) {
  // The identity record's offset lies far past the end of the file. VERIFY reads it and refuses,
  // while PERSONALITY_NEW never reads it and is ready.
  lif::LifDescription lif = LibraryLif();
  lif.entries.back().offset = 0x7FFFFFF0;  // the identity record
  const auto file = lif::BuildLif(lif);
  const PassImage verify = Application(file, BOARD_MAIN);
  EXPECT_FALSE(verify.Ready());
  EXPECT_NE(verify.output.find("Error: The data of LIF entry (identity) reaches past the end"),
            std::string::npos)
      << verify.output;
  EXPECT_TRUE(Application(file, BOARD_MAIN, {PERSONALITY_NEW, 0xF1FF}).Ready());
}

// A directory that runs past the end of the file: the file is not what it was made as, so no
// request of it goes ahead, not even one for an entry that lies within what was read.
TEST(UntrustedLif, ADirectoryThatRunsPastTheEndOfTheFileIsRefused) {
  // The message counts 32768 entries, which is 0x100000 divided by 32 bytes per directory entry,
  // starting after the 32-byte header at 0x20. Boot passes are refused as well, not only the
  // sled's.
  lif::LifDescription lif = LibraryLif();
  lif.directoryLength = 0x100000;
  const auto file = lif::BuildLif(lif);
  const PassImage sled = Application(file, BOARD_DRIVE_SLED);
  EXPECT_EQ(sled.stop, PassStop::kRefused);
  EXPECT_NE(sled.output.find("Error: The LIF directory reaches past the end of the file: 32768 "
                             "entries at file offset 0x00000020"),
            std::string::npos)
      << sled.output;
  EXPECT_FALSE(CheckBootImage({file}).Ready());

  // The smallest such file: header, one identity entry and its record, while the header counts
  // twelve entries. It is refused, not taken as a LIF without the board's image.
  lif::LifDescription small;
  // The file is the 32-byte header, one 32-byte entry and a 4-byte identity record of two 16-bit
  // values: 68 bytes. The directory claims 12 × 32 = 384 bytes from offset 32, well past that.
  small.entries.push_back(
      lif::Entry(BOARD_IDENTITY, lif::IdentityRecord(std::vector<std::uint16_t>{0xF1FF, 0xF0FF})));
  // Without the end-of-directory entry, the file stays at 68 bytes, which the ASSERT below pins.
  small.appendEod = false;
  small.directoryLength = 12 * 32;
  const auto smallFile = lif::BuildLif(small);
  ASSERT_EQ(smallFile.size(), 68u);
  const PassImage main = Application(smallFile, BOARD_MAIN);
  EXPECT_EQ(main.stop, PassStop::kRefused);
  EXPECT_EQ(main.output,
            "Error: The LIF directory reaches past the end of the file: 12 entries at file offset "
            "0x00000020, but the file holds 68 bytes.\n");
}

TEST(UntrustedLif, AnEntryWithoutDataIsRefused) {
  // The main and boot entries are emptied. Each is refused only when its own pass asks for it, and
  // main only after the identity match, while the display's entry still passes.
  lif::LifDescription lif = LibraryLif();
  lif.entries[1].data.clear();  // main
  lif.entries[0].data.clear();  // boot
  const auto file = lif::BuildLif(lif);
  const PassImage main = Application(file, BOARD_MAIN);
  EXPECT_EQ(main.stop, PassStop::kRefused);
  EXPECT_EQ(main.output,
            kVerifying + "Identity match found.\n" +
                "Error: The LIF entry (main    ) holds no data; there is nothing to download.\n");
  const PassImage boot = CheckBootImage({file});
  EXPECT_EQ(boot.stop, PassStop::kRefused);
  EXPECT_EQ(boot.output,
            "Error: The LIF entry (boot    ) holds no data; there is nothing to download.\n");
  EXPECT_TRUE(Application(file, BOARD_DISPLAY).Ready());
}

// Cut to 20 bytes, below the 32-byte header, the file is refused before its library type or any
// entry is looked at.
TEST(UntrustedLif, AFileShorterThanItsHeaderIsRefused) {
  std::vector<std::uint8_t> file = LibraryLifBytes();
  file.resize(20);
  const PassImage pass = Application(file);
  EXPECT_FALSE(pass.Ready());
  EXPECT_EQ(pass.output, "Error: The LIF file is shorter than its header: 20 of 32 bytes.\n");
}

}  // namespace
}  // namespace dl::test
