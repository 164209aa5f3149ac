/*
 * Checks GetNextOption, which is called again and again with a shared position over the argument
 * vector and the documented and extra option strings. Each call returns an option character, 1 for
 * a bare word, -1 for a refused word, or OPTION_END, written 0 in the tables. ScanAll drives the
 * scanner to the end and keeps each code with its text. The cases pin how an argument is taken:
 * joined to the letter, from the next word, or not at all when that word starts with a switch
 * character or the letter takes none.
 */
#include "download/option_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/option_strings.h"

namespace dl::test {
namespace {

// One scanner result, written as the option character or a code, with its text or none.
struct Scanned {
  // The option character, or 1, -1 or 0 as the overview gives them.
  int code;
  // nullopt means no argument was taken, which differs from an empty argument, as in
  // EmptyWordIsAnArgument.
  std::optional<std::string> text;
  bool operator==(const Scanned&) const = default;
};

// Lets gtest print both vectors readably when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Scanned& s) {
  out << "{" << s.code;
  if (s.text) out << ", \"" << *s.text << "\"";
  return out << "}";
}

struct ScanCase {
  const char* name;
  std::vector<std::string> args;  // after the program's name
  std::vector<Scanned> expected;  // every result up to and including the end
};

// Printed as its name, so that the test listing and ctest show the case rather than its bytes.
void PrintTo(const ScanCase& c, std::ostream* os) {
  *os << c.name;
}

// Puts "download" at index 0 so the arguments start at the caller's position 1; the 20-call guard
// makes a scanner that never reports the end fail the comparison instead of hanging.
std::vector<Scanned> ScanAll(const std::vector<std::string>& args, const OptionStrings& strings,
                             std::int32_t& position) {
  std::vector<std::string> all{"download"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<Scanned> results;
  for (int guard = 0; guard < 20; ++guard) {
    std::optional<std::string_view> text;
    const int code = GetNextOption(all, position, strings.documented, strings.extra, text);
    // The text is copied into an owned string because the view points into `all`, which is gone
    // once ScanAll returns.
    results.push_back({code, text ? std::optional<std::string>(*text) : std::nullopt});
    if (code == OPTION_END) break;
  }
  return results;
}

const std::nullopt_t none = std::nullopt;

class ScannerTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScannerTable, ReadsTheCommandLineAsTheOptionRulesSay) {
  std::int32_t position = 1;
  // The position ends two past the argument count: for {"/C", "3"} it goes from 1 to 4, one past
  // the three-entry vector.
  EXPECT_EQ(ScanAll(GetParam().args, kShippedOptionStrings, position), GetParam().expected);
  // The end is reported once, past the last argument.
  EXPECT_EQ(position, static_cast<std::int32_t>(GetParam().args.size()) + 2);
}

// /C takes no argument when the next word is an option, even a refused one, and characters after a
// letter that takes none are dropped. Upper O and E take an argument while lower o and e take
// none; ':' is accepted as a letter without an argument.
INSTANTIATE_TEST_SUITE_P(
    ShippedOptionStrings, ScannerTable,
    ::testing::Values(
        ScanCase{"NoArguments", {}, {{0, none}}},
        ScanCase{"JoinedArgument", {"/C3"}, {{'C', "3"}, {0, none}}},
        ScanCase{"SeparateArgument", {"/C", "3"}, {{'C', "3"}, {0, none}}},
        ScanCase{"DashAndLowerCase", {"-c", "3"}, {{'c', "3"}, {0, none}}},
        ScanCase{"NextWordIsAnOption", {"/C", "/F"}, {{'C', none}, {'F', none}, {0, none}}},
        ScanCase{"NextWordIsARefusedOption", {"/C", "-x"}, {{'C', none}, {-1, "-x"}, {0, none}}},
        ScanCase{"ArgumentMissingAtTheEnd", {"/F"}, {{'F', none}, {0, none}}},
        ScanCase{"EmptyWordIsAnArgument", {"/G", ""}, {{'G', ""}, {0, none}}},
        ScanCase{"FileNameAfterTheDigit", {"/S1sled.img"}, {{'S', "1sled.img"}, {0, none}}},
        ScanCase{"BareWord", {"lib.lif"}, {{1, "lib.lif"}, {0, none}}},
        ScanCase{"EmptyWord", {""}, {{1, ""}, {0, none}}},
        ScanCase{"LoneDash", {"-"}, {{-1, "-"}, {0, none}}},
        ScanCase{"LoneSlash", {"/"}, {{-1, "/"}, {0, none}}},
        ScanCase{"SpaceIsNoOptionCharacter", {"/ x"}, {{-1, "/ x"}, {0, none}}},
        ScanCase{"ByteAboveAscii", {"/\xE9"}, {{-1, "/\xE9"}, {0, none}}},
        ScanCase{"DisabledLetters",
                 {"/T", "/B", "/L", "/Z", "/X", "/I", "/R"},
                 {{-1, "/T"},
                  {-1, "/B"},
                  {-1, "/L"},
                  {-1, "/Z"},
                  {-1, "/X"},
                  {-1, "/I"},
                  {-1, "/R"},
                  {0, none}}},
        ScanCase{"ColonIsAcceptedWithoutArgument", {"/:", "x"}, {{':', none}, {1, "x"}, {0, none}}},
        ScanCase{"TrailingCharactersIgnored", {"/Mxyz"}, {{'M', none}, {0, none}}},
        ScanCase{"UpperOTakesAnArgument", {"/O", "extra"}, {{'O', "extra"}, {0, none}}},
        ScanCase{"LowerOTakesNone", {"/o", "extra"}, {{'o', none}, {1, "extra"}, {0, none}}},
        ScanCase{"UpperETakesAnArgument", {"/E", "word"}, {{'E', "word"}, {0, none}}},
        ScanCase{"LowerETakesNone", {"/e", "word"}, {{'e', none}, {1, "word"}, {0, none}}},
        ScanCase{
            "ExtraStringLetters", {"/k", "M0x1", "-a"}, {{'k', "M0x1"}, {'a', none}, {0, none}}},
        ScanCase{"UsageLetters",
                 {"/?", "-h", "/H"},
                 {{'?', none}, {'h', none}, {'H', none}, {0, none}}}),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(Scanner, TakesItsLettersFromTheOptionStringsItIsGiven) {
  std::int32_t position = 1;
  // Custom strings: letters match by case, so /t and /Q are refused, and "q:" makes q take "v".
  const OptionStrings strings{"T", "q:"};
  EXPECT_EQ(ScanAll({"/T", "/t", "/q", "v", "/Q"}, strings, position),
            (std::vector<Scanned>{{'T', none}, {-1, "/t"}, {'q', "v"}, {-1, "/Q"}, {0, none}}));
}

TEST(Scanner, ALetterAtTheEndOfAStringTakesNoArgument) {
  std::int32_t position = 1;
  // With no colon after it, q takes no argument, so "v" comes back as a bare word.
  EXPECT_EQ(ScanAll({"/q", "v"}, OptionStrings{"", "q"}, position),
            (std::vector<Scanned>{{'q', none}, {1, "v"}, {0, none}}));
}

}  // namespace
}  // namespace dl::test
