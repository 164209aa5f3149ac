// Whether a LIF file fits the library as a whole: the application pass's own checks of the library
// type and the identity record, without a board.
#include <gtest/gtest.h>

#include "support/library_images.h"
#include "update/image_checks.h"

namespace dl::test {
namespace {

using enum PersonalityMode;

// `identity` is the library's identity compared with the LIF's list; `output` is the exact text
// the check prints.
struct FitCase {
  const char* name;
  LibraryLifContents contents;
  std::uint16_t identity;
  bool fits;
  std::string output;
};

void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.name;
}

class LifFit : public ::testing::TestWithParam<FitCase> {};

// CheckLifFitsLibrary must agree with a real board pass on the same file. That pass's output must
// begin with the same words, and it must be ready exactly when the LIF fits.
TEST_P(LifFit, SaysWhatTheApplicationPassWouldSayForEveryBoard) {
  const FitCase& c = GetParam();
  const std::vector<std::uint8_t> file = LibraryLifBytes(c.contents);
  const PassImage fit = CheckLifFitsLibrary(file, c.identity);
  // A LIF that fits leaves `stop` empty; one that does not is refused.
  EXPECT_EQ(fit.stop, c.fits ? std::nullopt : std::optional(PassStop::kRefused));
  EXPECT_EQ(fit.output, c.output);
  // The fit check yields no image bytes, since no board's entry is taken.
  EXPECT_TRUE(fit.image.empty());

  // The same words, in the same order, as the pass's checks for a board of the LIF.
  const PassImage board = CheckApplicationImage(
      BOARD_DISPLAY, {file}, {PERSONALITY_VERIFY, c.identity}, IdentityCheck::kOn);
  EXPECT_EQ(board.Ready(), c.fits);
  EXPECT_TRUE(board.output.starts_with(c.output)) << board.output;
}

// Printed only once the identity comparison starts. The cases that fail on library type or on a
// missing record print none of it, so those checks come first.
const std::string kMatching = "Verifying personality match between LIF and library...\n";

INSTANTIATE_TEST_SUITE_P(
    Table, LifFit,
    ::testing::Values(
        FitCase{"MadeForThisLibrary", LibraryLifContents{.identities = {0xF1FF}}, 0xF1FF, true,
                kMatching + "Identity match found.\n"},
        FitCase{"OneOfSeveralIdentities", LibraryLifContents{.identities = {0xF0FF, 0xF1FF}},
                0xF1FF, true, kMatching + "Identity match found.\n"},
        FitCase{"AnotherLibraryType",
                LibraryLifContents{.identities = {0xF1FF}, .libraryName = "K1000"}, 0xF1FF, false,
                "Unknown libtype\n"},
        FitCase{"NoIdentityRecord", LibraryLifContents{.withIdentity = false}, 0xF1FF, false,
                "Error: Identity record missing from LIF. Aborting all downloads.\n"},
        FitCase{"BadgedForAnotherLibrary", LibraryLifContents{.identities = {0xF0FF}}, 0xF1FF,
                false, kMatching + "Error: LIF file badging does not match that of the library.\n"},
        FitCase{
            "ALibraryOfAnotherIdentity", LibraryLifContents{.identities = {0xF1FF}}, 0xF0FF, false,
            kMatching + "Error: This download utility is for a OMT 4712 LUN-1 library.  You have a "
                        "different library.\n"}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// Dropping the picker entry and using a refused revision still leaves the LIF fitting the library,
// while the main board's own pass refuses the same file.
TEST(LifFit, TheBoardsEntriesPlayNoPart) {
  LibraryLifContents contents;
  contents.withPicker = false;
  contents.revision = {4, 3, 12, 0};  // SCSI-era images: refused per board, not for the LIF
  const std::vector<std::uint8_t> file = LibraryLifBytes(contents);
  EXPECT_TRUE(CheckLifFitsLibrary(file, 0xF1FF).Ready());
  EXPECT_FALSE(
      CheckApplicationImage(BOARD_MAIN, {file}, {PERSONALITY_VERIFY, 0xF1FF}, IdentityCheck::kOn)
          .Ready());
}

}  // namespace
}  // namespace dl::test
