#include "serial/receive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "com_line_fixture.h"
#include "serial/wait_bounds.h"

namespace dl::test {
namespace {

using ReceiveTest = ComLineTest;

TEST_F(ReceiveTest, SendsTextAndBytesEachInOneWrite) {
  Open();
  EXPECT_TRUE(SendString(line, "CO M \r\n"));
  const std::vector<std::uint8_t> block{'S', 0x00, 0x80, 0xFF};
  EXPECT_TRUE(SendBytes(line, block));
  ASSERT_EQ(fake.serial.writes.size(), 2u);
  EXPECT_EQ(fake.serial.writes[0], "CO M \r\n");
  EXPECT_EQ(fake.serial.writes[1], std::string("S\0\x80\xFF", 4));
}

TEST_F(ReceiveTest, ReadCharKeepsCaseAndReadCharUpperRaisesOnlyLettersAToZ) {
  const std::string in = "aza`{Z0\xE1\x7F";
  peer.Send(in + in);
  Open();
  std::string raw;
  std::string upper;
  char c = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(ReadChar(line, c), ReadResult::kOk);
    raw += c;
  }
  for (std::size_t i = 0; i < in.size(); ++i) {
    ASSERT_EQ(ReadCharUpper(line, c), ReadResult::kOk);
    upper += c;
  }
  EXPECT_EQ(raw, in);
  EXPECT_EQ(upper, "AZA`{Z0\xE1\x7F");
}

TEST_F(ReceiveTest, AReadThatTimesOutDeliversNothing) {
  Open();
  char c = '?';
  EXPECT_EQ(ReadChar(line, c), ReadResult::kTimedOut);
  EXPECT_EQ(ReadCharUpper(line, c), ReadResult::kTimedOut);
  EXPECT_EQ(ReadNonBlank(line, c), ReadResult::kTimedOut);
  EXPECT_EQ(c, '?');
}

TEST_F(ReceiveTest, ReadNonBlankSkipsTheFourBlanksOnly) {
  peer.Send("\r\n \tq\v").Send(" \r\n", 1000);
  Open();
  char c = 0;
  ASSERT_EQ(ReadNonBlank(line, c), ReadResult::kOk);
  EXPECT_EQ(c, 'Q');
  ASSERT_EQ(ReadNonBlank(line, c), ReadResult::kOk);
  EXPECT_EQ(c, '\v');                                       // a vertical tab is not a blank
  EXPECT_EQ(ReadNonBlank(line, c), ReadResult::kTimedOut);  // only blanks, then silence
}

TEST(ReplyHexDigitTest, KnowsDigitsAndUpperCaseLettersOnly) {
  const std::string digits = "0123456789ABCDEF";
  for (unsigned i = 0; i < digits.size(); ++i)
    EXPECT_EQ(ReplyHexDigit(digits[i]), i) << digits[i];
  const char others[] = "/:@G`afgx \0\xFF";
  for (const char c : std::string(others, sizeof others - 1))
    EXPECT_GT(ReplyHexDigit(c), kHexDigitMax) << static_cast<int>(c);
}

struct HexCase {
  const char* name;
  const char* line;
  std::uint32_t value;
  const char* rest;  // what is still on the line afterwards
  HexNumber status;  // how the number came
};

void PrintTo(const HexCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadHexNumberTest : public ComLineTest, public ::testing::WithParamInterface<HexCase> {};

TEST_P(ReadHexNumberTest, ReadsUpToAndIncludingTheCharacterThatEndsTheNumber) {
  const HexCase& c = GetParam();
  peer.Send(c.line);
  Open();
  std::uint32_t value = 0;
  EXPECT_EQ(ReadHexNumber(line, value), c.status);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(Rest(line), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ReadHexNumberTest,
    ::testing::Values(
        HexCase{"BlankSkippedLowerCaseRaised", " 1a2\rX", 0x1A2, "X", HexNumber::kWhole},
        HexCase{"StopsAtColon", "12:X", 0x12, "X", HexNumber::kWhole},
        HexCase{"AllBlanksBefore", "\r\n\t ff 7", 0xFF, "7", HexNumber::kWhole},
        HexCase{"KeepsTheLowThirtyTwoBits", "123456789aBc\n", 0x56789ABC, "", HexNumber::kWhole},
        HexCase{"TimeOutKeepsTheDigitsSoFar", "7f", 0x7F, "", HexNumber::kCutShort},
        HexCase{"NoDigitFirstReadsAsZero", "G12", 0, "12", HexNumber::kNoDigit},
        HexCase{"NothingComesReadsAsZero", "", 0, "", HexNumber::kCutShort},
        HexCase{"OnlyBlanksThenSilenceIsCutShort", " \r\n", 0, "", HexNumber::kCutShort}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, ReadHexNumberThatStopsArrivingEndsAtTheFirstTimeOut) {
  peer.Send("3F").Send("A", 60000);
  Open();
  std::uint32_t value = 0;
  EXPECT_EQ(ReadHexNumber(line, value), HexNumber::kCutShort);
  EXPECT_EQ(value, 0x3Fu);
  EXPECT_EQ(NowMs(), 13000);  // one character time-out after the last digit
}

TEST_F(ReceiveTest, SkipLineConsumesTheLineFeedAndNothingAfterIt) {
  peer.Send("rest of line\r\nnext\n");
  Open();
  EXPECT_EQ(SkipLine(line), ReadResult::kOk);
  EXPECT_EQ(SkipLine(line), ReadResult::kOk);
  EXPECT_EQ(Rest(line), "");
}

TEST_F(ReceiveTest, SkipLineOnALineThatNeverEndsReturnsAtTheFirstTimeOut) {
  peer.Send("no end\r");
  Open();
  EXPECT_EQ(SkipLine(line), ReadResult::kTimedOut);
  EXPECT_EQ(NowMs(), 13000);
}

// A far end that never stops talking ends each read at its bound, all at one moment of virtual
// time: no read waited for a time-out. Each case runs at its limit and one character past it.
struct EndlessCase {
  const char* name;
  std::string line;                                // followed by "!" and then silence
  bool (*read)(const ComLine&, std::string& got);  // true when the read ended whole
  bool whole;
  const char* got;   // what the read delivered, if anything
  const char* rest;  // what is still on the line afterwards
};

void PrintTo(const EndlessCase& c, std::ostream* os) {
  *os << c.name;
}

bool SkipLineInto(const ComLine& line, std::string& /*got*/) {
  return SkipLine(line) == ReadResult::kOk;
}

bool SkipBlanksInto(const ComLine& line, std::string& got) {
  char c = 0;
  const bool whole = SkipBlanks(line, c) == ReadResult::kOk;
  if (whole) got = std::string(1, c);
  return whole;
}

bool ReadNonBlankInto(const ComLine& line, std::string& got) {
  char c = 0;
  const bool whole = ReadNonBlank(line, c) == ReadResult::kOk;
  if (whole) got = std::string(1, c);
  return whole;
}

bool ReadHexInto(const ComLine& line, std::string& got) {
  std::uint32_t value = 0;
  const bool whole = ReadHexNumber(line, value) == HexNumber::kWhole;
  got = Format("%lx", static_cast<unsigned long>(value));
  return whole;
}

std::string Digits(std::size_t count) {
  std::string digits;
  for (std::size_t i = 0; i < count; ++i)
    digits += "0123456789abcdef"[i % 16];
  return digits;
}

class EndlessLine : public ComLineTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessLine, EndsTheReadAtItsBoundAsATimeOutWouldWithoutWaiting) {
  const EndlessCase& c = GetParam();
  peer.Send(c.line + "!");
  Open();
  std::string got;
  EXPECT_EQ(c.read(line, got), c.whole);
  EXPECT_EQ(got, c.got);
  EXPECT_EQ(NowMs(), 0);
  EXPECT_EQ(Rest(line), c.rest);
}

INSTANTIATE_TEST_SUITE_P(
    Bounds, EndlessLine,
    ::testing::Values(
        // The line feed is the last character a line may have...
        EndlessCase{"LineAtItsLength", std::string(kLongestLine - 1, 'x') + "\n", SkipLineInto,
                    true, "", "!"},
        // ...one more and the line is given up on, its line feed left on the line.
        EndlessCase{"LineOneLonger", std::string(kLongestLine, 'x') + "\n", SkipLineInto, false, "",
                    "\n!"},
        EndlessCase{"BlanksAtTheirLimit", std::string(kLongestBlankRun, '\n') + "k", SkipBlanksInto,
                    true, "k", "!"},
        EndlessCase{"BlanksOneMore", std::string(kLongestBlankRun + 1, ' ') + "k", SkipBlanksInto,
                    false, "", "k!"},
        EndlessCase{"NonBlankAtTheLimit", std::string(kLongestBlankRun, '\t') + "k",
                    ReadNonBlankInto, true, "K", "!"},
        EndlessCase{"NonBlankOneMore", std::string(kLongestBlankRun + 1, '\r') + "k",
                    ReadNonBlankInto, false, "", "k!"},
        // The longest number comes whole with the character that ends it...
        EndlessCase{"NumberAtItsLength", Digits(kLongestHexNumber) + " ", ReadHexInto, true,
                    "89abcdef", "!"},
        // ...one digit more is taken and cuts it short; the digits behind stay.
        EndlessCase{"NumberOneDigitLonger", Digits(kLongestHexNumber + 2) + " ", ReadHexInto, false,
                    "89abcdef", "1 !"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiveTest, ABudgetIsDrawnOnByEveryReadAndEndsThemOnceSpent) {
  peer.Send("  ab\r\n 12 cd");
  Open();
  TalkBudget budget{10};
  char c = 0;
  ASSERT_EQ(ReadNonBlank(line, c, &budget), ReadResult::kOk);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(budget.left, 7u);
  ASSERT_EQ(SkipLine(line, &budget), ReadResult::kOk);  // b, CR, LF
  EXPECT_EQ(budget.left, 4u);
  std::uint32_t value = 0;
  EXPECT_EQ(ReadHexNumber(line, value, &budget),
            HexNumber::kWhole);  // the blank, 1, 2 and the blank behind
  EXPECT_EQ(value, 0x12u);
  EXPECT_EQ(budget.left, 0u);
  EXPECT_EQ(ReadChar(line, c, &budget), ReadResult::kTimedOut);  // spent: the c is not taken
  EXPECT_EQ(NowMs(), 0);
  EXPECT_EQ(Rest(line), "cd");
}

}  // namespace
}  // namespace dl::test
