// The options that set the run's settings, the usage request and the words the program refuses.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "app_harness.h"
#include "download/file_arguments.h"
#include "download/setting_options.h"

namespace dl::test {
namespace {

// Shared tail of every block-size message. Each message ends its own text with "less ", and this
// string is appended to it, so the line reads "...and less than or equal to 16384 bytes.". A
// message that also reports the parsed value puts its "Parameter ... converted to Number ..." line
// after this one.
const std::string kRange512To16384 = "than or equal to 16384 bytes.\n";

// One command line that the option reader must refuse. The name becomes the test's name through
// the instantiation's lambda and through PrintTo. The message is the whole text expected before
// the pause prompt. exitCode defaults to 1, and no case in the list sets another value.
struct RefusalCase {
  const char* name;
  std::vector<std::string> args;
  std::string message;  // printed after the platform line, before the pause
  int exitCode = 1;
};

// Printed as its name, so that the test listing and ctest show the case rather than its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// Runs once for each RefusalCase in the list below.
class RefusedCommandLines : public ::testing::TestWithParam<RefusalCase> {};

// Every failure while the options are read prints its message, pauses (the pause is on until the
// last option has been read) and ends with exit code 1.
TEST_P(RefusedCommandLines, PrintTheirMessageAndPauseBeforeEnding) {
  // Each case builds its own harness, so no fake file, terminal read or setting carries over from
  // another case.
  AppHarness harness;
  const ProgramResult result = harness.RunProgram(GetParam().args);
  // The output must be exactly the message followed by the pause prompt, so any extra line printed
  // before or after the refusal fails the case.
  EXPECT_EQ(result.output, GetParam().message + std::string(kPausePrompt));
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  // A single terminal read is the pause waiting for a key; a count of zero would mean the run
  // ended without pausing.
  EXPECT_EQ(harness.fake.terminal.reads, 1);
}

// A few cases are worth tracing. /o takes no word, so 'extra' is refused, while /O swallows its
// next word (see LogFileOption below). In FirstFailureEndsTheScan, /C3 is accepted, /Q is refused
// and "/G 1" is never read, or a block-size message would follow. 131072 is 2 × 65536, so taken
// modulo 65536 it becomes 0 and is refused as below 512. A word holding '%' is printed as typed.
// /T, /B and /L are refused under the shipped option strings.
INSTANTIATE_TEST_SUITE_P(
    Options, RefusedCommandLines,
    ::testing::Values(
        RefusalCase{"BareFileName", {"lib.lif"}, "Error: Argument 'lib.lif' not recognized\n"},
        RefusalCase{
            "PercentInAWordIsPrintedAsIs", {"50%s"}, "Error: Argument '50%s' not recognized\n"},
        RefusalCase{"DisabledT", {"/T"}, "Error: Argument '/T' not recognized\n"},
        RefusalCase{"DisabledB", {"/B", "M"}, "Error: Argument '/B' not recognized\n"},
        RefusalCase{"DisabledL", {"-L"}, "Error: Argument '-L' not recognized\n"},
        RefusalCase{"UnknownZ", {"/Z"}, "Error: Argument '/Z' not recognized\n"},
        RefusalCase{"LoneDash", {"-"}, "Error: Argument '-' not recognized\n"},
        RefusalCase{
            "LowerOLeavesItsWord", {"/o", "extra"}, "Error: Argument 'extra' not recognized\n"},
        RefusalCase{"FirstFailureEndsTheScan",
                    {"/C3", "/Q", "/G", "1"},
                    "Error: Argument '/Q' not recognized\n"},
        RefusalCase{"PortWithoutNumber",
                    {"/C", "/F", "lib.lif"},
                    "Communication port option requires a port number specifier.\n\n"},
        RefusalCase{"LifWithoutName", {"/F"}, "You must enter a paramater with the 'F' option.\n"},
        RefusalCase{"SecondLifWithoutNameIsAMissingName",
                    {"/F", "a.lif", "/f"},
                    "You must enter a paramater with the 'f' option.\n"},
        RefusalCase{"SecondLif",
                    {"/F", "a.lif", "-f", "b.lif"},
                    "Error: More than one LIF file specified with the 'f' option.\n"},
        RefusalCase{"NotALifFile",
                    {"/F", "lib.txt"},
                    "Error: You must enter an LIF file with the 'F' option.\n"},
        RefusalCase{"LifWithADotAfterItsExtension",
                    {"/F", "K100_5.03.0012.lif."},
                    "Error: You must enter an LIF file with the 'F' option.\n"},
        RefusalCase{"LifWithSomethingAfter",
                    {"/flib.lif.bak"},
                    "Error: You must enter an LIF file with the 'f' option.\n"},
        RefusalCase{
            "EmptyLifName", {"/F", ""}, "Error: You must enter an LIF file with the 'F' option.\n"},
        RefusalCase{
            "LifPathTooLong",
            {"/F", std::string(5000, 'a') + ".lif"},
            "Error: The file name with the 'F' option is not a path this system can open.\n"},
        RefusalCase{
            "BlockSizeMissing",
            {"/G"},
            "You must specify a decimal block size that is greater or equal to 512 bytes and "
            "less " +
                kRange512To16384},
        RefusalCase{"BlockSizeTooSmall",
                    {"/G", "511"},
                    "You must enter a block size that is greater or equal to 512 bytes and less " +
                        kRange512To16384 + "Parameter 511 converted to Number 511\n"},
        RefusalCase{"BlockSizeTooLarge",
                    {"/g16385"},
                    "You must enter a block size that is greater or equal to 512 bytes and less " +
                        kRange512To16384 + "Parameter 16385 converted to Number 16385\n"},
        RefusalCase{"BlockSizeWrapsToZero",
                    {"/G", "131072"},
                    "You must enter a block size that is greater or equal to 512 bytes and less " +
                        kRange512To16384 + "Parameter 131072 converted to Number 0\n"},
        RefusalCase{"BlockSizeEmptyWord",
                    {"/G", ""},
                    "You must enter a block size that is greater or equal to 512 bytes and less " +
                        kRange512To16384 + "Parameter  converted to Number 0\n"},
        RefusalCase{
            "BlockSizeInHex",
            {"/G", "0x200"},
            "Invalid block size value 0x200.  Value must be in decimal notation.\n"
            "You must specify a block size that is greater or equal to 512 bytes and less " +
                kRange512To16384},
        RefusalCase{
            "BlockSizeWithPercent",
            {"/G", "51%d"},
            "Invalid block size value 51%d.  Value must be in decimal notation.\n"
            "You must specify a block size that is greater or equal to 512 bytes and less " +
                kRange512To16384}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Runs once for each spelling of the usage request; SpelledOut gives each case its name.
class UsageRequest : public ::testing::TestWithParam<const char*> {};

TEST_P(UsageRequest, PrintsTheUsagePausesAndEndsWithZero) {
  AppHarness harness;
  // Options after the usage request are never looked at.
  const ProgramResult result = harness.RunProgram({GetParam(), "/Q"});
  // Exit code 0, unlike the refusals' 1. Because /Q is refused in FirstFailureEndsTheScan, a clean
  // end here shows the scan stopped at the usage request.
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.output.starts_with("Usage:\ndownload /[Option1] /[Option2]... /[OptionN]\n"))
      << result.output;
  // The last usage line is followed directly by the pause prompt, so the whole usage text is
  // printed before the program pauses.
  EXPECT_TRUE(result.output.ends_with("  /?                 Display Usage info\n" +
                                      std::string(kPausePrompt)))
      << result.output;
}

// The case's name spells the option out, so that "/H" and "-h" stay apart.
std::string SpelledOut(const ::testing::TestParamInfo<const char*>& info) {
  std::string name;
  // gtest accepts only letters, digits and underscores in parameter names, so each punctuation
  // character is spelled out and every other character has its case written as a word. For
  // example, "-h" gives "DashLowerH", "/H" gives "SlashUpperH" and "/?" gives "SlashQuestionMark".
  for (const char* c = info.param; *c != '\0'; ++c) {
    if (*c == '/') {
      name += "Slash";
    } else if (*c == '-') {
      name += "Dash";
    } else if (*c == '?') {
      name += "QuestionMark";
    } else {
      // The cast to unsigned char keeps isupper and toupper defined for bytes above 127. A digit
      // is not upper-case, so it would be written as "Lower" followed by the digit itself.
      name += std::isupper(static_cast<unsigned char>(*c)) != 0 ? "Upper" : "Lower";
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    }
  }
  return name;
}

// Two prefixes and both cases of H: '/' and '-' are both accepted, and so are 'h' and 'H'.
INSTANTIATE_TEST_SUITE_P(Letters, UsageRequest, ::testing::Values("/?", "-h", "/H", "-?"),
                         SpelledOut);

struct PortCase {
  std::string argument;
  std::optional<std::uint8_t> port;  // nothing: refused
};

TEST(PortOption, TakesADecimalNumberFromOneTo255AndNothingElse) {
  // ReadPortNumber allows blanks and tabs around the number and a leading '+'. Leading zeros stay
  // decimal ("007" is 7). It gives nothing for 0, anything above 255, a '-' sign, a trailing
  // non-digit, hex, an inner blank, an empty or blank word, and a number too long for any integer
  // type, rather than a wrapped value.
  const std::vector<PortCase> cases{
      {"3", 3},
      {"  7 ", 7},
      {"+2", 2},
      {"255", 255},
      {"1", 1},
      {"007", 7},
      {"3\t", 3},
      {"0", std::nullopt},
      {"256", std::nullopt},
      {"257", std::nullopt},
      {"259", std::nullopt},
      {"-1", std::nullopt},
      {"1O", std::nullopt},
      {"3x", std::nullopt},
      {"COM3", std::nullopt},
      {"3 4", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {"+", std::nullopt},
      {"0x3", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const PortCase& c : cases) {
    EXPECT_EQ(ReadPortNumber(c.argument), c.port) << "'" << c.argument << "'";
  }
  // Joined to the letter or as the next word, in either case.
  for (const auto& args : std::vector<std::vector<std::string>>{{"/C3"}, {"/C", "3"}, {"-c3"}}) {
    AppHarness harness;
    ASSERT_EQ(harness.ReadOnly(args), Step::kGoOn);
    // Each of the three spellings must be accepted and must store the same port, 3.
    EXPECT_EQ(harness.run().settings.comPort, 3);
  }
}

// A number that is no port, or one with more after it, could name another library's line: the run
// ends before anything is opened, with the value and the range in the message.
TEST(PortOption, ANumberThatIsNoPortEndsTheRunBeforeAnythingIsOpened) {
  // value is the word as it appears in the message, and letter is the option letter as typed,
  // because the message repeats the user's case ('c' for /c1O).
  struct Refused {
    std::vector<std::string> args;
    std::string value;
    char letter;
  };
  // Whether joined to C or given as the next word, the word after the option is taken as the port
  // even when it is not a number (COM3). A control byte is shown in the message as a backslash-x
  // escape in upper-case hex, not written raw.
  const std::vector<Refused> cases{
      {{"/C257", "/Flib.lif"}, "257", 'C'},      {{"/C", "259", "/Flib.lif"}, "259", 'C'},
      {{"/C-1", "/Flib.lif"}, "-1", 'C'},        {{"/c1O", "/Flib.lif"}, "1O", 'c'},
      {{"/C", "COM3", "/M"}, "COM3", 'C'},       {{"/C0", "/Flib.lif"}, "0", 'C'},
      {{"/C3\x1b", "/Flib.lif"}, "3\\x1B", 'C'},
  };
  for (const Refused& c : cases) {
    AppHarness harness;
    // A readable LIF file exists, so the refusal, and not a missing file, is what ends these runs.
    harness.fake.files.files["lib.lif"] = {1, 2, 3};
    const ProgramResult result = harness.RunProgram(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.value;
    EXPECT_EQ(result.output, "Error: The port number '" + c.value + "' with the '" +
                                 std::string(1, c.letter) +
                                 "' option is not a port: give a decimal number from 1 to 255.\n" +
                                 std::string(kPausePrompt));
    // No serial port was opened and no file was written, so the port check comes before either.
    EXPECT_EQ(harness.fake.serial.opens, 0);
    EXPECT_TRUE(harness.fake.files.written.empty());
  }
}

TEST(BlockSizeOption, AcceptsTheRangeAndTakesValuesModulo65536) {
  // 66048 is 65536 + 512, so taken modulo 65536 it lands on 512 and is accepted. "00512" shows
  // that leading zeros are read as decimal. Both bounds, 512 and 16384, are accepted.
  const std::vector<std::pair<std::string, int>> cases{
      {"512", 512}, {"16384", 16384}, {"1024", 1024}, {"66048", 512}, {"00512", 512}};
  for (const auto& [argument, size] : cases) {
    AppHarness harness;
    ASSERT_EQ(harness.ReadOnly({"/G", argument}), Step::kGoOn) << argument;
    EXPECT_EQ(harness.run().settings.blockSize, size) << argument;
  }
}

TEST(LifFileOption, LooksAtTheFilesOwnNameOnly) {
  struct NameCase {
    const char* name;
    bool isLif;
  };
  // Only the text after the last separator is judged, and its last extension must be lif in any
  // case. A dot in a directory name ("dir.old", "dir.lif/lib") does not count. A trailing dot or
  // slash leaves no lif extension. ".lif" on its own is accepted.
  const std::vector<NameCase> cases{
      {"lib.lif", true},
      {"lib.LIF", true},
      {"LIB.Lif", true},
      {"../lib.lif", true},
      {"./lib.lif", true},
      {"dir.old/lib.lif", true},
      {"../images/lib.lif", true},
      {"/abs.d/x.y/lib.lif", true},
      {"K100_5.03.0012.lif", true},
      {"K100_5.03.0012.LIF", true},
      {"images/lib.v2.Lif", true},
      {".lif", true},
      {"K100_5.03.0012.lif.old", false},
      {"K100_5.03.0012", false},
      {"lib.lif.", false},
      {"lib.txt", false},
      {"lib.lif.bak", false},
      {"lib", false},
      {"lib.li", false},
      {"lib.lifx", false},
      {"dir.lif/lib", false},
      {"lib.lif/", false},
      {"", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsLifFileName(c.name, "/"), c.isLif) << c.name;
  }
  // Where both separators count, either ends the directory part; where only '/' does, a name may
  // hold backslashes, and its last extension still decides.
  EXPECT_TRUE(IsLifFileName("..\\dir.old\\lib.lif", "\\/"));
  EXPECT_FALSE(IsLifFileName("..\\dir.lif\\lib", "\\/"));
  EXPECT_TRUE(IsLifFileName("..\\dir.old\\lib.lif", "/"));

  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/F", "../images/K100_5.03.0012.LIF"}), Step::kGoOn);
  // The name is stored as typed, with its path and upper-case extension kept.
  EXPECT_EQ(harness.run().settings.lifFileName, "../images/K100_5.03.0012.LIF");
}

TEST(SettingOptions, FlagsAndIgnoredCharacters) {
  AppHarness harness;
  ASSERT_EQ(harness.ReadOnly({"/a", "/:", "-e"}), Step::kGoOn);
  const RunSettings& options = harness.run().settings;
  EXPECT_FALSE(options.runCommand);
  EXPECT_TRUE(options.freezeRequested);
  EXPECT_TRUE(options.personalityCheck);
  EXPECT_FALSE(options.listingRequested);
  // None of these three options prints anything while being read.
  EXPECT_EQ(harness.fake.terminal.output, "");

  // The disabled letters act once an option string names them; a lower-case x has no handler.
  AppHarness enabled;
  ASSERT_EQ(enabled.ReadOnly({"/x", "/l"}, kAllLetters), Step::kGoOn);
  EXPECT_TRUE(enabled.run().settings.personalityCheck);
  EXPECT_TRUE(enabled.run().settings.listingRequested);
  ASSERT_EQ(enabled.ReadOnly({"/X"}, kAllLetters), Step::kGoOn);
  // personalityCheck was already true in the first harness, which had no x, so only the upper-case
  // X is seen to change it, here to false on a second read into the same run.
  EXPECT_FALSE(enabled.run().settings.personalityCheck);
}

TEST(LogFileOption, CreatesTheLogFileAndIgnoresTheArgumentOfUpperO) {
  AppHarness harness;
  // /O takes the next word and drops it; /o followed by a word is refused in RefusedCommandLines.
  ASSERT_EQ(harness.ReadOnly({"/O", "ignored"}), Step::kGoOn);
  EXPECT_TRUE(harness.run().state.logEnabled);
  ASSERT_NE(harness.run().state.log, nullptr);
  // The log is created empty and left open.
  EXPECT_EQ(harness.fake.files.written["DL_ApplOutput.txt"], "");
  EXPECT_TRUE(harness.fake.files.open.contains("DL_ApplOutput.txt"));
  EXPECT_EQ(harness.fake.terminal.output, "");
}

// A file in the log's place may be a file the run reads: it is emptied only once every option is
// read (CreatePendingLogFile, after the files were compared).
TEST(LogFileOption, LeavesAFileThatIsThereAlreadyUntilTheCommandLineIsRead) {
  AppHarness harness;
  // Content from before the run, which must survive the reading of the options.
  harness.fake.files.written["DL_ApplOutput.txt"] = "left from an earlier run";
  ASSERT_EQ(harness.ReadOnly({"/O", "ignored"}), Step::kGoOn);
  EXPECT_TRUE(harness.run().state.logEnabled);
  // logPending marks the creation as put off, and there is no file handle yet.
  EXPECT_TRUE(harness.run().state.logPending);
  EXPECT_EQ(harness.run().state.log, nullptr);
  EXPECT_EQ(harness.fake.files.written["DL_ApplOutput.txt"], "left from an earlier run");
  EXPECT_FALSE(harness.fake.files.open.contains("DL_ApplOutput.txt"));

  // Once this is called, the file is emptied and opened and the pending mark is cleared.
  ASSERT_EQ(CreatePendingLogFile(harness.run()), Step::kGoOn);
  EXPECT_FALSE(harness.run().state.logPending);
  ASSERT_NE(harness.run().state.log, nullptr);
  EXPECT_EQ(harness.fake.files.written["DL_ApplOutput.txt"], "");
  EXPECT_TRUE(harness.fake.files.open.contains("DL_ApplOutput.txt"));
  EXPECT_EQ(harness.fake.terminal.output, "");
}

TEST(LogFileOption, ASecondCreationFailsAndTheRunGoesOnWithoutLog) {
  AppHarness harness;
  // /O creates and opens the log, then /o tries to create it again, which fails here. Logging ends
  // up off altogether, with no log handle left, and the following /C2 is still read.
  ASSERT_EQ(harness.ReadOnly({"/O", "/o", "/C2"}), Step::kGoOn);
  EXPECT_EQ(harness.fake.terminal.output,
            "Cannot create download output file (/work/DL_ApplOutput.txt).\n"
            "Could not create output file, check permissions.\n");
  EXPECT_FALSE(harness.run().state.logEnabled);
  EXPECT_EQ(harness.run().state.log, nullptr);
  EXPECT_EQ(harness.run().settings.comPort, 2);
}

TEST(LogFileOption, ARefusedCreationIsReportedAndTheRunGoesOn) {
  AppHarness harness;
  harness.fake.files.refused.insert("DL_ApplOutput.txt");
  // A directory name holding '%s', which must appear unchanged in the message, so the path is
  // printed as plain text.
  harness.fake.files.currentDirectory = "/data/100%s";
  ASSERT_EQ(harness.ReadOnly({"/o"}), Step::kGoOn);
  EXPECT_EQ(harness.fake.terminal.output,
            "Cannot create download output file (/data/100%s/DL_ApplOutput.txt).\n"
            "Could not create output file, check permissions.\n");
  EXPECT_FALSE(harness.run().state.logEnabled);
}

}  // namespace
}  // namespace dl::test
