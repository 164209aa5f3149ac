// The board-driven exchange against scripted requests: exactly what each reply carries, how the
// counts are cut and replaced, which lines are dropped, and what ends the exchange.
#include "update/download_exchange.h"

#include <gtest/gtest.h>

#include <numeric>

#include "serial/com_line_fixture.h"
#include "serial/receive.h"
#include "serial/wait_bounds.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

class Exchange : public ComLineTest {
 protected:
  ExchangeEnd Serve(std::string_view requests, BoardTypeId type, std::uint8_t number,
                    std::uint16_t blockSize = 0) {
    peer.Send(requests);
    Open();
    return ServeDownloadRequests(line, "DL", {type, number}, image, blockSize);
  }

  // Bytes 0, 1, 2, ... of an image of `size` bytes.
  static std::vector<std::uint8_t> Counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    return bytes;
  }
  std::string ImageBytes(std::size_t offset, std::size_t count) const {
    return std::string(image.begin() + static_cast<std::ptrdiff_t>(offset),
                       image.begin() + static_cast<std::ptrdiff_t>(offset + count));
  }

  std::vector<std::uint8_t> image = Counting(0x300);
};

TEST_F(Exchange, ABlockIsCutAtTheImagesEndAndSentRightBehindItsHeader) {
  EXPECT_EQ(Serve("SB M 00000000 00000400 \r\n>DL M done\r\n", BOARD_MAIN, 0),
            ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes,
            (std::vector<std::string>{">SB M  00000000 00000300 ", ImageBytes(0, 0x300)}));
  EXPECT_EQ(fake.terminal.output, "Send Bytes 00000000 00000300... sent.\nEnd DL...\n");
}

TEST_F(Exchange, TheBlockSizeOverrideReplacesEveryCount) {
  EXPECT_EQ(Serve("SB M 00000000 00000400 \r\nSC M 00000000 00000010 \r\n"
                  "SB M 00000200 00000400 \r\n>DL\r\n",
                  BOARD_MAIN, 0, 512),
            ExchangeEnd::kComplete);
  ASSERT_EQ(fake.serial.writes.size(), 5u);
  EXPECT_EQ(fake.serial.writes[0], ">SB M  00000000 00000200 ");
  EXPECT_EQ(fake.serial.writes[1], ImageBytes(0, 0x200));
  EXPECT_EQ(fake.serial.writes[2], ">SC M  00000000 00000200 0000ff00 \n");
  EXPECT_EQ(fake.serial.writes[3], ">SB M  00000200 00000100 ");
  EXPECT_EQ(fake.serial.writes[4], ImageBytes(0x200, 0x100));
}

TEST_F(Exchange, ARequestAtOrBeyondTheEndIsAnsweredWithACountOfZeroAndNoData) {
  EXPECT_EQ(Serve("SB M 00000300 00000400 \r\nSB M 00100000 00000400 \r\n"
                  "SC M ffffff00 00000400 \r\n>DL\r\n",
                  BOARD_MAIN, 0),
            ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes,
            (std::vector<std::string>{">SB M  00000300 00000000 ", ">SB M  00100000 00000000 ",
                                      ">SC M  ffffff00 00000000 00000000 \n"}));
  EXPECT_EQ(fake.terminal.output,
            "Send Bytes 00000300 00000000...\n"
            "Send Bytes 00100000 00000000...\n"
            "Send Checksum ffffff00 00000000 00000000\n"
            "End DL...\n");
}

TEST_F(Exchange, ChecksumsAddTheBytesAsUnsignedValues) {
  image = {0x01, 0x02, 0xFF};
  EXPECT_EQ(Serve("SC M 00000000 00000003 \r\n>DL\r\n", BOARD_MAIN, 0), ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes[0], ">SC M  00000000 00000003 00000102 \n");
  EXPECT_EQ(BlockChecksum(std::vector<std::uint8_t>(0x10000, 0xFF)), 0x00FF0000u);
}

TEST_F(Exchange, RequestsInLowerCaseWithTabsAndShortNumbersAreUnderstood) {
  EXPECT_EQ(Serve("sb\ts3\t0\t10\t\r\n#\r\n###sc S3 10 8 \r\n>db s3 done\r\n", BOARD_DRIVE_SLED, 3),
            ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes,
            (std::vector<std::string>{">SB S3 00000000 00000010 ", ImageBytes(0, 0x10),
                                      ">SC S3 00000010 00000008 0000009c \n"}));
}

TEST_F(Exchange, LinesThatAreNoRequestsAreDropped) {
  EXPECT_EQ(Serve("MONITOR>CO M \r\n"            // an echo behind a prompt
                  "SA M 00000000 00000010 \r\n"  // 'S' with another letter
                  "xx yy\r\n"
                  ">RB 10120 ff\r\n"  // '>' with another pair
                  "SB M 00000000 00000010 \r\n>DL\r\n",
                  BOARD_MAIN, 0),
            ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes,
            (std::vector<std::string>{">SB M  00000000 00000010 ", ImageBytes(0, 0x10)}));
}

TEST_F(Exchange, TheEndMarkerOfEitherKindEndsTheExchange) {
  EXPECT_EQ(Serve(">DB M 00000000 done\r\n", BOARD_MAIN, 0), ExchangeEnd::kComplete);
  EXPECT_EQ(fake.terminal.output, "End DL...\n") << "the call's own word is printed";
}

struct FailureCase {
  const char* name;
  BoardTypeId type;
  std::uint8_t number;
  const char* requests;  // then the line falls silent
  ExchangeEnd end;
  const char* output;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.name;
}

class ExchangeFailure : public Exchange, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExchangeFailure, EndsTheExchangeWithoutAnswering) {
  const FailureCase& c = GetParam();
  EXPECT_EQ(Serve(c.requests, c.type, c.number), c.end);
  EXPECT_EQ(fake.serial.written, "");
  EXPECT_EQ(fake.terminal.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, ExchangeFailure,
    ::testing::Values(
        FailureCase{"AnotherLetter", BOARD_MAIN, 0, "SB P 00000000 00000010 \r\n",
                    ExchangeEnd::kWrongBoard, "Wrong board\n"},
        FailureCase{"AnotherNumber", BOARD_DRIVE_SLED, 3, "SB S4 00000000 00000010 \r\n",
                    ExchangeEnd::kWrongNumber, "Wrong board number\n"},
        FailureCase{"Silence", BOARD_MAIN, 0, "", ExchangeEnd::kStalled, ""},
        FailureCase{"SilenceAfterTheMarker", BOARD_MAIN, 0, ">D", ExchangeEnd::kStalled, ""},
        FailureCase{"SilenceAfterOneLetter", BOARD_MAIN, 0, "S", ExchangeEnd::kStalled, ""},
        FailureCase{"SilenceBeforeTheBoardLetter", BOARD_MAIN, 0, "SB ", ExchangeEnd::kStalled, ""},
        FailureCase{"SilenceBeforeTheNumber", BOARD_DRIVE_SLED, 3, "SB S", ExchangeEnd::kStalled,
                    ""},
        FailureCase{"LineNeverEnds", BOARD_MAIN, 0, "SB M 00000000 00000010 ",
                    ExchangeEnd::kStalled, ""}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// A request line of 25 characters, its line feed included.
constexpr std::string_view kRequest = "SB M 00000000 00000010 \r\n";

TEST_F(Exchange, ARequestMayComeAfterAsMuchTalkAsTheQuietLimitHoldsEachTime) {
  // The request's line feed is the last character of the allowance, twice: each request starts
  // the count afresh.
  const std::string marks(kDownloadQuietTalkLimit - kRequest.size(), '#');
  const std::string requests = marks + std::string(kRequest) + marks + std::string(kRequest);
  EXPECT_EQ(Serve(requests + ">DL\r\n", BOARD_MAIN, 0), ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes.size(), 4u);
  EXPECT_EQ(NowMs(), 0);
}

// The longest honest talk the quiet limit is reasoned from: the download command's echo and a
// status line, then a '#' for every byte of a 64 KiB block on a line of their own, then the
// request; and the same marks before each later request. A lower limit cuts such a board off.
constexpr std::string_view kEcho = "DL M  00010000 \r\n";
const std::string kStatus = std::string(126, 's') + "\r\n";  // a monitor's longest line
const std::string kMarks = std::string(65536, '#') + "\r\n";
static_assert(kDownloadQuietTalkLimit >= kEcho.size() + 128 + 65538 + kRequest.size());

TEST_F(Exchange, AnHonestBoardMayMarkEveryByteOfA64KiBBlockBeforeEachRequest) {
  const std::string request(kRequest);
  EXPECT_EQ(
      Serve(std::string(kEcho) + kStatus + kMarks + request + kMarks + request + kMarks + ">DL\r\n",
            BOARD_MAIN, 0),
      ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes.size(), 4u);
  EXPECT_EQ(NowMs(), 0);
}

TEST_F(Exchange, OneCharacterMoreAndTheAttemptHasFailedAsIfTheBoardWereSilent) {
  const std::string marks(kDownloadQuietTalkLimit - kRequest.size() + 1, '#');
  EXPECT_EQ(Serve(marks + std::string(kRequest) + ">DL\r\n", BOARD_MAIN, 0), ExchangeEnd::kStalled);
  EXPECT_EQ(fake.serial.written, "");
  EXPECT_EQ(fake.terminal.output, "");
  EXPECT_EQ(NowMs(), 0) << "no read waited for a time-out";
}

// A board that never stops talking, in each of the ways it can: the attempt fails at the first
// bound the talk reaches (the quiet limit, or a read's own: blanks, a line), whichever read it is
// in, and nothing is answered.
struct EndlessTalkCase {
  const char* name;
  std::string head;   // said once
  std::string piece;  // then said over and over
  std::size_t taken;  // characters read when the attempt fails
};

void PrintTo(const EndlessTalkCase& c, std::ostream* out) {
  *out << c.name;
}

class EndlessTalk : public Exchange, public ::testing::WithParamInterface<EndlessTalkCase> {};

TEST_P(EndlessTalk, FailsTheAttemptAtTheFirstBoundItReaches) {
  const EndlessTalkCase& c = GetParam();
  std::string talk = c.head;
  while (talk.size() <= kDownloadQuietTalkLimit)
    talk += c.piece;
  peer.Send(talk);
  Open();
  EXPECT_EQ(ServeDownloadRequests(line, "DL", {BOARD_MAIN, 0}, image, 0), ExchangeEnd::kStalled);
  EXPECT_EQ(fake.serial.written, "");
  EXPECT_EQ(NowMs(), 0);
  EXPECT_EQ(Rest(line), talk.substr(c.taken));
}

constexpr std::size_t kQuiet = kDownloadQuietTalkLimit;

INSTANTIATE_TEST_SUITE_P(
    Ways, EndlessTalk,
    ::testing::Values(EndlessTalkCase{"Marks", "", "#", kQuiet},
                      EndlessTalkCase{"MarksOnLines", "", "####\r\n", kQuiet},
                      EndlessTalkCase{"LinesToDrop", "", "STATUS busy\r\n", kQuiet},
                      EndlessTalkCase{"EchoesToDrop", "", ">CO M \r\n", kQuiet},
                      EndlessTalkCase{"ALineToDropWithoutEnd", "", "zz", kQuiet},
                      EndlessTalkCase{"Blanks", "", " \r\n", kLongestBlankRun + 1},
                      // 23 characters up to the count's end, then the longest line.
                      EndlessTalkCase{"ARequestLineWithoutEnd", "SB M 00000000 00000010 ", "x",
                                      23 + kLongestLine},
                      // Each number is cut after its longest length and the digit behind it.
                      EndlessTalkCase{"NumbersWithoutEnd", "SB M ", "1234567890",
                                      5 + 2 * (kLongestHexNumber + 1) + kLongestLine}),
    [](const ::testing::TestParamInfo<EndlessTalkCase>& info) { return info.param.name; });

// An image whose whole-image send-bytes reply (25 characters of header and the image) fits the
// answer limit exactly nine times.
constexpr std::size_t kNinthImage = 65311;
static_assert(DownloadAnswerLimit(kNinthImage) == 9 * (25 + kNinthImage));

TEST_F(Exchange, AnAttemptAnswersUpToItsLimitInBytesSent) {
  image = Counting(kNinthImage);
  std::string requests;
  for (int i = 0; i < 9; ++i)
    requests += "SB M 00000000 0000ffff \r\n";
  EXPECT_EQ(Serve(requests + ">DL\r\n", BOARD_MAIN, 0), ExchangeEnd::kComplete);
  EXPECT_EQ(fake.serial.writes.size(), 18u);
}

TEST_F(Exchange, ABoardAskingPastItFailsTheAttemptWithoutAnAnswer) {
  image = Counting(kNinthImage);
  std::string requests;
  for (int i = 0; i < 9; ++i)
    requests += "SB M 00000000 0000ffff \r\n";
  // Even an empty block's 25 characters are too many now.
  EXPECT_EQ(Serve(requests + "SB M 00fffff0 00000010 \r\n>DL\r\n", BOARD_MAIN, 0),
            ExchangeEnd::kStalled);
  EXPECT_EQ(fake.serial.writes.size(), 18u);
  EXPECT_EQ(Occurrences(fake.terminal.output, "Send Bytes"), 9u);
  EXPECT_EQ(fake.terminal.output.find("End DL"), std::string::npos);
}

TEST_F(Exchange, AnEmptyImageIsAnsweredWithinTheMarginAlone) {
  // An empty image: only the margin, spent 35 characters a checksum line; a board that asks for
  // ever is given up on all the same.
  image.clear();
  std::string requests;
  const std::size_t answered = kDownloadAnswerMargin / 35;
  for (std::size_t i = 0; i <= answered; ++i)
    requests += "SC M 00000000 00000400 \r\n";
  EXPECT_EQ(Serve(requests, BOARD_MAIN, 0), ExchangeEnd::kStalled);
  EXPECT_EQ(fake.serial.writes.size(), answered);
  EXPECT_EQ(NowMs(), 0);
}

}  // namespace
}  // namespace dl::test
