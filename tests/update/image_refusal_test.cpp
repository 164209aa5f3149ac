// A refusal as data: the reason and its sentence beside the lines the checks print, so that a
// program that reports what a download would do takes them from here and never from the text.
#include <gtest/gtest.h>

#include "support/library_images.h"
#include "update/image_checks.h"

namespace dl::test {
namespace {

using enum PersonalityMode;

// One expected refusal. `pass` is the checked result itself, computed while the case table below
// is built, so each case runs its check before any test body does.
struct RefusalDataCase {
  const char* name;
  PassImage pass;
  ImageRefusal refusal;
  std::string sentence;
};

// Gives gtest a printer for the parameter, so a failing case is shown by its name rather than as
// the bytes of a whole PassImage.
void PrintTo(const RefusalDataCase& c, std::ostream* out) {
  *out << c.name;
}

class RefusalData : public ::testing::TestWithParam<RefusalDataCase> {};

// Every case must stop as refused and carry both the expected reason and sentence. The sentence
// must also be what the output ends with, so a program can take it from the data instead of
// parsing the printed text.
TEST_P(RefusalData, NamesTheReasonAndItsSentenceWhichIsTheLastLinePrinted) {
  const RefusalDataCase& c = GetParam();
  EXPECT_EQ(c.pass.stop, PassStop::kRefused);
  EXPECT_EQ(c.pass.refusal, c.refusal);
  EXPECT_EQ(c.pass.refusalSentence, c.sentence);
  // Requiring the trailing newline makes the sentence the whole last line, not just a suffix of
  // it. The full output is streamed so a failure shows everything printed.
  EXPECT_TRUE(c.pass.output.ends_with(c.sentence + "\n")) << c.pass.output;
}

// Runs the application check, with the identity check on, over a LIF built from `contents`. The
// defaults (main board, verify mode, the library's identity) make the image pass unless `contents`
// or an argument says otherwise.
PassImage Lif(const LibraryLifContents& contents, BoardTypeId type = BOARD_MAIN,
              PersonalityMode mode = PERSONALITY_VERIFY,
              std::uint16_t identity = kLibraryIdentity) {
  return CheckApplicationImage(type, {LibraryLifBytes(contents)}, {mode, identity},
                               IdentityCheck::kOn);
}

// Edits the LIF description before it is built, for damage that LibraryLifContents does not
// describe, such as a directory or entry field.
PassImage WithEntry(void (*change)(lif::LifDescription&), BoardTypeId type = BOARD_MAIN) {
  lif::LifDescription description = LibraryLif();
  change(description);
  return CheckApplicationImage(type, {lif::BuildLif(description)},
                               {PERSONALITY_VERIFY, kLibraryIdentity}, IdentityCheck::kOn);
}

// One byte over the limit, to hit the length check at its boundary; filled with 1 so the image is
// not empty as well.
const std::vector<std::uint8_t> kTooLong(kOwnImageMaxBytes + 1, 1);

// The name lambda turns each case's name into its test name. In LifDamaged, 0x100000 divided by 32
// gives the 32768 entries the sentence names. The file size in that sentence is computed from
// LibraryLifBytes(), so it follows the fixture. The sled case is refused as another library
// because its identity 0xF5FF is not among the LIF's identities.
INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusalData,
    ::testing::Values(
        RefusalDataCase{"OwnImageTooLong",
                        CheckApplicationImage(BOARD_PICKER, {kTooLong, true}, {PERSONALITY_KEEP, 0},
                                              IdentityCheck::kOn),
                        ImageRefusal::kOwnImageTooLong,
                        "Error: The image file is longer than 1500000 bytes; it is not "
                        "downloaded."},
        RefusalDataCase{"OwnImageEmpty", CheckBootImage({{}, true}), ImageRefusal::kOwnImageEmpty,
                        "Error: The image file is empty; there is nothing to download."},
        RefusalDataCase{"UnknownLibraryType", Lif(LibraryLifContents{.libraryName = "K1000"}),
                        ImageRefusal::kUnknownLibraryType, "Unknown libtype"},
        RefusalDataCase{"LifDamaged",
                        WithEntry([](lif::LifDescription& d) { d.directoryLength = 0x100000; }),
                        ImageRefusal::kLifDamaged,
                        "Error: The LIF directory reaches past the end of the file: 32768 entries "
                        "at file offset 0x00000020, but the file holds " +
                            std::to_string(LibraryLifBytes().size()) + " bytes."},
        RefusalDataCase{"IdentityRecordMissing",
                        Lif(LibraryLifContents{.withIdentity = false}, BOARD_MAIN, PERSONALITY_NEW),
                        ImageRefusal::kIdentityRecordMissing,
                        "Error: Identity record missing from LIF. Aborting all downloads."},
        RefusalDataCase{"BadgingMismatch", Lif(LibraryLifContents{.identities = {0xF2FF}}),
                        ImageRefusal::kBadgingMismatch,
                        "Error: LIF file badging does not match that of the library."},
        RefusalDataCase{"OtherLibrary",
                        Lif(LibraryLifContents{.identities = {0xF1FF}}, BOARD_DRIVE_SLED,
                            PERSONALITY_VERIFY, 0xF5FF),
                        ImageRefusal::kOtherLibrary,
                        "Error: This download utility is for a OMT 4712 LUN-1 library.  You have a "
                        "different library."},
        RefusalDataCase{"ScsiImage", Lif(LibraryLifContents{.revision = {4, 3, 12, 0}}),
                        ImageRefusal::kScsiImage,
                        "Error: The LIF file is a SCSI enabled file, however the library is LUN-1 "
                        "enabled."},
        RefusalDataCase{"EntryEmpty",
                        WithEntry([](lif::LifDescription& d) { d.entries[1].data.clear(); }),
                        ImageRefusal::kEntryEmpty,
                        "Error: The LIF entry (main    ) holds no data; there is nothing to "
                        "download."},
        RefusalDataCase{"NoBootCode",
                        CheckBootImage({LibraryLifBytes(LibraryLifContents{.withBoot = false})}),
                        ImageRefusal::kNoBootCode, "Cannot find boot code in LIF."}),
    [](const ::testing::TestParamInfo<RefusalDataCase>& info) { return info.param.name; });

// A damaged entry or identity record is told with its own reason. Lengthening the main entry by
// 0x100000 or moving the identity record to 0x7FFFFFF0 puts their data far past the end of the
// built file.
TEST(RefusalData, ABoardsEntryBeyondTheFileAndAnIdentityRecordBeyondItAreTold) {
  lif::LifDescription beyond = LibraryLif();
  beyond.entries[1].length = 0x100000;  // main
  const PassImage entry =
      CheckApplicationImage(BOARD_MAIN, {lif::BuildLif(beyond)},
                            {PERSONALITY_VERIFY, kLibraryIdentity}, IdentityCheck::kOn);
  EXPECT_EQ(entry.refusal, ImageRefusal::kEntryDamaged);
  // Only the opening words are fixed; the numbers that follow in the sentence are left unchecked.
  EXPECT_TRUE(
      entry.refusalSentence.starts_with("Error: The data of LIF entry (main    ) reaches "
                                        "past the end"))
      << entry.refusalSentence;

  lif::LifDescription record = LibraryLif();
  record.entries.back().offset = 0x7FFFFFF0;  // the identity record
  const PassImage identity =
      CheckApplicationImage(BOARD_MAIN, {lif::BuildLif(record)},
                            {PERSONALITY_VERIFY, kLibraryIdentity}, IdentityCheck::kOn);
  EXPECT_EQ(identity.refusal, ImageRefusal::kIdentityRecordDamaged);
  // For the identity record, only the rule that the sentence is the last line printed is checked,
  // not its wording.
  EXPECT_TRUE(identity.output.ends_with(identity.refusalSentence + "\n"));
}

TEST(RefusalData, IsNoneWhenTheImageGoesAheadOrTheLifHasNoImageForTheBoard) {
  const PassImage ready = CheckApplicationImage(
      BOARD_MAIN, {LibraryLifBytes()}, {PERSONALITY_VERIFY, kLibraryIdentity}, IdentityCheck::kOn);
  EXPECT_TRUE(ready.Ready());
  EXPECT_EQ(ready.refusal, ImageRefusal::kNone);
  EXPECT_EQ(ready.refusalSentence, "");
  const PassImage none =
      CheckApplicationImage(BOARD_PICKER, {LibraryLifBytes({.withPicker = false})},
                            {PERSONALITY_VERIFY, kLibraryIdentity}, IdentityCheck::kOn);
  // A LIF without the board's entry stops the pass, but as kNotInLif with no refusal: nothing is
  // wrong with the file for the library.
  EXPECT_EQ(none.stop, PassStop::kNotInLif);
  EXPECT_EQ(none.refusal, ImageRefusal::kNone);
}

}  // namespace
}  // namespace dl::test
