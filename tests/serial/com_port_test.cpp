#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com_line_fixture.h"

namespace dl::test {
namespace {

using platform::SerialOpenStep;

// ---- Opening the port ----------------------------------------------------------------------

using ComPortOpenTest = ComLineTest;

TEST_F(ComPortOpenTest, OpensTheDeviceThePortNumberNamesAndKeepsItAsTheHandle) {
  ASSERT_TRUE(OpenComPort(line, fake.Get(), 12));
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(fake.serial.openedDevice, "COM12");
  EXPECT_EQ(fake.serial.opens, 1);
  EXPECT_EQ(fake.terminal.output, "");
}

struct OpenFailureCase {
  const char* name;
  SerialOpenStep step;
  std::uint32_t error;
  const char* advice;
  const char* output;
};

void PrintTo(const OpenFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ComPortOpenFailureTest : public ComLineTest,
                               public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(ComPortOpenFailureTest, PrintsTheMessageOfTheFailingStepAndKeepsNoHandle) {
  const OpenFailureCase& c = GetParam();
  fake.serial.openFailure = platform::SerialOpenFailure{c.step, c.error};
  fake.serial.advice = c.advice;

  EXPECT_FALSE(OpenComPort(line, fake.Get(), 7));
  EXPECT_EQ(fake.terminal.output, c.output);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(fake.serial.isOpen);
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, ComPortOpenFailureTest,
    ::testing::Values(
        OpenFailureCase{"OpenMissing", SerialOpenStep::kOpen, 2, "",
                        "Error opening port: COM7\nNo such file or directory\n"},
        OpenFailureCase{"OpenRefusedWithAdvice", SerialOpenStep::kOpen, 13, "Join the group.",
                        "Error opening port: COM7\nPermission denied\nJoin the group.\n"},
        OpenFailureCase{"OpenWithoutSystemText", SerialOpenStep::kOpen, 9999, "",
                        "Error opening port: COM7\nFormat message failed.  Error: 317\n"},
        // Advice belongs to the open step only.
        OpenFailureCase{"Configure", SerialOpenStep::kConfigure, 5, "Join the group.",
                        "Error configuring port: COM7\n"},
        OpenFailureCase{"GetState", SerialOpenStep::kGetState, 5, "", "Error getting COM State.\n"},
        OpenFailureCase{"SetState", SerialOpenStep::kSetState, 5, "", "Error setting COM State\n"},
        OpenFailureCase{"GetTimeouts", SerialOpenStep::kGetTimeouts, 5, "",
                        "Error getting COM timeouts\n"},
        OpenFailureCase{"SetTimeouts", SerialOpenStep::kSetTimeouts, 5, "",
                        "Error setting COM timeouts\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComPortOpenTest, ADeviceNameWithAPercentSignIsPrintedAsItIs) {
  fake.serial.openFailure = platform::SerialOpenFailure{SerialOpenStep::kConfigure, 5};
  EXPECT_EQ(OpenComDevice(console, fake.Get(), "/dev/tty%s%d"), nullptr);
  EXPECT_EQ(fake.terminal.output, "Error configuring port: /dev/tty%s%d\n");
}

// ---- Read time-out, closing, writing -------------------------------------------------------

using ComPortTest = ComLineTest;

TEST_F(ComPortTest, ReadTimeoutIsPassedToThePortAndAFailureIsReportedButNotFatal) {
  Open();
  SetComReadTimeout(line, 60000);
  EXPECT_EQ(fake.serial.readTimeoutMs, 60000u);
  EXPECT_EQ(fake.terminal.output, "");

  fake.serial.setTimeoutFails = true;
  SetComReadTimeout(line, 6000);
  EXPECT_EQ(fake.terminal.output, "SetCommTimeouts failed\n");
  EXPECT_EQ(fake.serial.readTimeoutMs, 60000u);  // the previous time-out stays
  EXPECT_NE(handle, nullptr);
}

TEST_F(ComPortTest, ClosingTwiceClosesOnceAndAClosedPortNeitherWaitsNorWrites) {
  Open();
  CloseComPort(line);
  CloseComPort(line);
  EXPECT_EQ(fake.serial.closes, 1);
  EXPECT_EQ(handle, nullptr);

  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, 6000), ReadResult::kTimedOut);
  EXPECT_EQ(NowMs(), 0);  // a time-out at once
  EXPECT_FALSE(WriteComString(line, "CO 0\r\n"));
  EXPECT_EQ(fake.serial.written, "");
  SetComReadTimeout(line, 6000);
  EXPECT_EQ(fake.terminal.output, "SetCommTimeouts failed\n");
}

TEST_F(ComPortTest, WritesGoOutWholeInOneRequestWithoutTheTerminatingNul) {
  Open();
  EXPECT_TRUE(WriteComString(line, "reboot\r\n"));
  const std::vector<std::uint8_t> raw{0x00, 0xFF, 0x0D, 0x00};
  EXPECT_TRUE(WriteComBytes(line, raw));
  EXPECT_TRUE(WriteComString(line, ""));  // an empty text sends nothing at all
  ASSERT_EQ(fake.serial.writes.size(), 2u);
  EXPECT_EQ(fake.serial.writes[0], "reboot\r\n");
  EXPECT_EQ(fake.serial.writes[1], std::string("\0\xFF\r\0", 4));
  EXPECT_EQ(peer.received, std::string("reboot\r\n\0\xFF\r\0", 12));
}

// ---- Reading one byte: the time rules -------------------------------------------------------

// A silent line, or one byte that becomes ready at `byteAtMs`; the port's read time-out and the
// start time vary.
struct ByteReadCase {
  const char* name;
  long long startMs;
  std::uint32_t readTimeoutMs;
  std::uint32_t limitMs;
  long long byteAtMs;  // -1: nothing ever comes
  ReadResult result;
  int reads;
  long long endMs;
};

void PrintTo(const ByteReadCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadComByteTimingTest : public ComLineTest,
                              public ::testing::WithParamInterface<ByteReadCase> {};

TEST_P(ReadComByteTimingTest, EndsAsTheWholeSecondClockAndTheEmptyReadCountSay) {
  const ByteReadCase& c = GetParam();
  if (c.byteAtMs >= 0) peer.Send("k", static_cast<std::uint32_t>(c.byteAtMs));
  Open();
  SetComReadTimeout(line, c.readTimeoutMs);
  fake.clock.now = std::chrono::milliseconds(c.startMs);

  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, c.limitMs), c.result);
  EXPECT_EQ(fake.serial.reads, c.reads);
  EXPECT_EQ(NowMs(), c.endMs);
  if (c.result == ReadResult::kOk) {
    EXPECT_EQ(byte, 'k');
  }
  // Every empty read request is followed by half a second's pause, and nothing else sleeps.
  for (const std::uint32_t ms : fake.clock.sleeps)
    EXPECT_EQ(ms, 500u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadComByteTimingTest,
    ::testing::Values(
        // 6 ticks after the start tick the read goes on; at 7 it gives up.
        ByteReadCase{"SixTicksGoOnSevenGiveUp", 0, 500, 6000, -1, ReadResult::kTimedOut, 7, 7000},
        ByteReadCase{"ByteAfterSixTicksIsStillRead", 0, 500, 6000, 6400, ReadResult::kOk, 7, 6400},
        // Whole seconds: 6.5 s real time from 0.5 s is 7 ticks of the clock.
        ByteReadCase{"TicksCountNotMilliseconds", 500, 6000, 6000, -1, ReadResult::kTimedOut, 1,
                     7000},
        // The usual silent line: two requests of 6 s with their pauses.
        ByteReadCase{"SilentLineAtSixSeconds", 0, 6000, 6000, -1, ReadResult::kTimedOut, 2, 13000},
        ByteReadCase{"LateByteInTheSecondRequest", 0, 6000, 6000, 12400, ReadResult::kOk, 2, 12400},
        // After the attach the port waits 60 s, longer than the limit: one request.
        ByteReadCase{"SilentLineAtSixtySeconds", 0, 60000, 6000, -1, ReadResult::kTimedOut, 1,
                     60500},
        // Eleven empty requests end the read though the limit has not passed.
        ByteReadCase{"ElevenEmptyReads", 0, 0, 6000, -1, ReadResult::kTimedOut, 11, 5500},
        ByteReadCase{"ByteAfterTenEmptyReads", 0, 0, 6000, 5000, ReadResult::kOk, 11, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

// A far end whose every read request is scripted: 'F' the request fails outright, 'N' it comes
// back empty, any other character is delivered. After the script every request comes back empty.
class RequestScriptPeer final : public fake::SerialPeer {
 public:
  explicit RequestScriptPeer(std::string script) : script_(std::move(script)) {}
  void Receive(std::span<const std::uint8_t>, fake::Micros) override {}
  bool HungUp(fake::Micros) override {
    if (Next() != 'F') return false;
    ++next_;
    return true;
  }
  std::optional<fake::Micros> NextByteAt(fake::Micros now) override {
    if (Next() == 'N') {
      ++next_;
      return std::nullopt;
    }
    return now;
  }
  std::uint8_t TakeByte(fake::Micros) override {
    return static_cast<std::uint8_t>(script_[next_++]);
  }

 private:
  char Next() const { return next_ < script_.size() ? script_[next_] : 'N'; }
  std::string script_;
  std::size_t next_ = 0;
};

TEST_F(ComPortTest, FailedRequestsPauseBrieflyAndAreNotCountedAsEmpty) {
  // Ten empty requests, failures between and after them, then a byte: the failures do not make
  // an eleventh empty read.
  RequestScriptPeer far("NFNFNNNNNNNNFFFFx");
  OpenWith(&far);
  SetComReadTimeout(line, 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, 6000), ReadResult::kOk);
  EXPECT_EQ(byte, 'x');
  EXPECT_EQ(fake.serial.reads, 17);
  EXPECT_EQ(std::count(fake.clock.sleeps.begin(), fake.clock.sleeps.end(), 20u), 6);
  EXPECT_EQ(std::count(fake.clock.sleeps.begin(), fake.clock.sleeps.end(), 500u), 10);
}

TEST_F(ComPortTest, FailedRequestsDoNotResetTheEmptyReadCount) {
  RequestScriptPeer far("NFNFNFNFNFNFNFNFNFNFNx");
  OpenWith(&far);
  SetComReadTimeout(line, 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, 6000),
            ReadResult::kTimedOut);  // the eleventh empty read ends it before the byte
  EXPECT_EQ(fake.serial.reads, 21);
}

TEST_F(ComPortTest, AFarEndThatHungUpEndsTheReadAtTheLimitWithoutSpinning) {
  peer.HangUp();
  Open();
  fake.clock.now = std::chrono::milliseconds(300);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, 6000), ReadResult::kTimedOut);
  EXPECT_EQ(NowMs(), 7000);  // the first tick at which 7 seconds have passed since the start tick
  // One pause of 20 ms after each failed request, and so a bounded number of requests.
  EXPECT_EQ(fake.serial.reads, (7000 - 300) / 20);
  EXPECT_EQ(static_cast<int>(fake.clock.sleeps.size()), fake.serial.reads);
  EXPECT_TRUE(std::all_of(fake.clock.sleeps.begin(), fake.clock.sleeps.end(),
                          [](std::uint32_t ms) { return ms == 20; }));
}

}  // namespace
}  // namespace dl::test
