// The checks that the request lists pass after the last option, in their order.
#include "download/validate_requests.h"

#include <gtest/gtest.h>

#include "app_harness.h"

namespace dl::test {
namespace {

// One request list to validate. args are read first, then ValidateRequests must return result and
// print exactly messages. allLetters reads the options with kAllLetters instead of the shipped
// option strings, which cases using /B or /I need.
struct ValidationCase {
  const char* name;
  std::vector<std::string> args;
  Step result;
  std::string messages;
  bool allLetters = false;
};

// Printed as its name, so that the test listing and ctest show the case rather than its bytes.
void PrintTo(const ValidationCase& c, std::ostream* os) {
  *os << c.name;
}

class Validation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, ReportsTheFirstFailingCheck) {
  AppHarness harness;
  const ValidationCase& c = GetParam();
  // Reading must succeed, so any failure below comes from validation alone.
  ASSERT_EQ(harness.ReadOnly(c.args, c.allLetters ? kAllLetters : kShippedOptionStrings),
            Step::kGoOn);
  EXPECT_EQ(ValidateRequests(harness.run()), c.result);
  // The terminal holds only validation's messages, since reading these options prints nothing.
  EXPECT_EQ(harness.fake.terminal.output, c.messages);
}

// Printed when no request names a file to download. Neither an identity (K) request nor a boot (B)
// request counts as one.
const std::string kNoFile = "Error: No filename specifier provided.\n";
const std::string kTwoApplicationImages =
    "Error: More than one application image specified for a multi-board type.\n";

// The cases fix this order. Every missing file is reported, boot requests before application ones,
// and before any identity check. Sled files are compared ignoring case but in full, so names that
// differ only in their 41st character count as two images. A LIF file and a sled's own file are
// two images whichever comes first. Boot images are checked for duplicates before application
// images.
INSTANTIATE_TEST_SUITE_P(
    Requests, Validation,
    ::testing::Values(
        ValidationCase{"NothingAtAll", {}, Step::kEndFailure, kNoFile},
        ValidationCase{"IdentityAloneIsNoDownload", {"/KM0x1"}, Step::kEndFailure, kNoFile},
        ValidationCase{"BootAloneIsNoDownload", {"/BMboot.img"}, Step::kEndFailure, kNoFile, true},
        ValidationCase{"LifFileAlone", {"/F", "lib.lif"}, Step::kGoOn, ""},
        ValidationCase{"LifAndIdentityOnly", {"/F", "lib.lif", "/KM0xF0FF"}, Step::kGoOn, ""},
        ValidationCase{"SledWithItsOwnFile", {"/S1sled.img"}, Step::kGoOn, ""},
        ValidationCase{"MainNeedsAFile",
                       {"/M"},
                       Step::kEndFailure,
                       "Error: No file specified for 'M' Application image download.\n"},
        ValidationCase{"EveryRequestWithoutFileIsReported",
                       {"/m", "/S1a.img", "/S2", "/D"},
                       Step::kEndFailure,
                       "Error: No file specified for 'M' Application image download.\n"
                       "Error: No file specified for 'S' Application image download.\n"
                       "Error: No file specified for 'D' Application image download.\n"},
        ValidationCase{"BootRequestsAreReportedFirst",
                       {"/M", "/BS2", "/BDd.img", "/BP"},
                       Step::kEndFailure,
                       "Error: No file specified for 'S' Boot image download.\n"
                       "Error: No file specified for 'P' Boot image download.\n"
                       "Error: No file specified for 'M' Application image download.\n",
                       true},
        ValidationCase{"MissingFileBeforeMissingDownload",
                       {"/M", "/KD0x1"},
                       Step::kEndFailure,
                       "Error: No file specified for 'M' Application image download.\n"},
        ValidationCase{"IdentityForASledWithoutItsDownload",
                       {"/F", "lib.lif", "/S2", "/KS10xF0FF"},
                       Step::kEndFailure,
                       "Error: No filename download specifier for 'S1' personality change.\n"},
        ValidationCase{"IdentityForAllSledsNeedsTheAllSledsDownload",
                       {"/F", "lib.lif", "/S2", "/KS00xF0FF"},
                       Step::kEndFailure,
                       "Error: No filename download specifier for 'S' personality change.\n"},
        ValidationCase{"IdentityForABoardWithoutDownload",
                       {"/F", "lib.lif", "/M", "/KM0x1", "/KD0x1", "/KP0x1"},
                       Step::kEndFailure,
                       "Error: No filename download specifier for 'D' personality change.\n"},
        ValidationCase{"StandaloneIdentityNeedsNoDownload",
                       {"/F", "lib.lif", "/M", "/ID0x1"},
                       Step::kGoOn,
                       "",
                       true},
        ValidationCase{"SledsWithDifferentFiles",
                       {"/S1a.img", "/S2b.img"},
                       Step::kEndFailure,
                       kTwoApplicationImages},
        ValidationCase{
            "SledFilesEqualButForCase", {"/S1a.img", "/S2A.IMG", "/s3a.Img"}, Step::kGoOn, ""},
        ValidationCase{"SledFilesDifferOnlyInLength",
                       {"/S1" + std::string(40, 'a') + "1", "/S2" + std::string(40, 'a') + "2"},
                       Step::kEndFailure,
                       kTwoApplicationImages},
        ValidationCase{"OwnFileThenLif",
                       {"/F", "lib.lif", "/S1a.img", "/S2"},
                       Step::kEndFailure,
                       kTwoApplicationImages},
        ValidationCase{"LifThenOwnFile",
                       {"/F", "lib.lif", "/S2", "/S1a.img"},
                       Step::kEndFailure,
                       kTwoApplicationImages},
        ValidationCase{
            "SledsAllFromTheLif", {"/F", "lib.lif", "/S2", "/S5", "/M"}, Step::kGoOn, ""},
        ValidationCase{"BootImagesAreCheckedBeforeApplicationImages",
                       {"/BS1a.img", "/BS2b.img", "/S1x.img", "/S2y.img"},
                       Step::kEndFailure,
                       "Error: More than one boot image specified for a multi-board type.\n",
                       true}),
    [](const ::testing::TestParamInfo<ValidationCase>& info) { return info.param.name; });

TEST(ValidationDefaults, ALifFileAloneAsksForEveryBoardWithTheDefaultIdentities) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/F", "lib.lif", "/KM0xF0FF", "/KS30x1234"}), Step::kGoOn);
  ASSERT_EQ(ValidateRequests(harness.run()), Step::kGoOn);
  const dl::Run& run = harness.run();
  // From a LIF file alone, validation fills in four application requests and four identity
  // entries.
  ASSERT_EQ(run.application.count, 4u);
  ASSERT_EQ(run.identity.count, 4u);
  EXPECT_EQ(run.identity.entries[0].identityValue, 0xFFFF);  // the K request had no effect
  EXPECT_EQ(run.identity.entries[3].boardNumber, 0);         // neither had the sled's
  // Every sled from 1 to 6 is found with 0xF0FF, even though /KS3 asked for 0x1234, and no boot
  // request is added.
  for (std::uint8_t sled = 1; sled <= 6; ++sled) {
    EXPECT_EQ(FindIdentityForType(run.identity, BOARD_DRIVE_SLED, sled),
              std::optional<std::uint16_t>(0xF0FF));
  }
  EXPECT_EQ(run.boot.count, 0u);
}

TEST(ValidationDefaults, TwoSledIdentitiesGiveEachSledItsOwnValue) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/F", "lib.lif", "/S1", "/S2", "/KS10xF0FF", "/KS20xF5FF"}),
            Step::kGoOn);
  ASSERT_EQ(ValidateRequests(harness.run()), Step::kGoOn);
  // Only the two requested sleds are downloaded, and each /KSn names its own sled, so sled 1 gets
  // 0xF0FF and sled 2 gets 0xF5FF.
  EXPECT_EQ(harness.run().application.count, 2u);
  EXPECT_EQ(FindIdentityForType(harness.run().identity, BOARD_DRIVE_SLED, 1),
            std::optional<std::uint16_t>(0xF0FF));
  EXPECT_EQ(FindIdentityForType(harness.run().identity, BOARD_DRIVE_SLED, 2),
            std::optional<std::uint16_t>(0xF5FF));
}

}  // namespace
}  // namespace dl::test
