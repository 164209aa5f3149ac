// A request to stop (a signal, a console control event) on the serial line, in virtual time: a
// read that sees it ends as a time-out does, between bytes; a wait in progress ends when it comes;
// nothing more is written once it has come.
#include <gtest/gtest.h>

#include <string>

#include "com_line_fixture.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

using StopRequestTest = ComLineTest;

// Reads bytes until a read fails; the bytes read, in order.
std::string ReadUntilFailure(const ComLine& line) {
  std::string got;
  std::uint8_t byte = 0;
  while (ReadComByte(line, byte, kComCharLimitMs) == ReadResult::kOk)
    got += static_cast<char>(byte);
  return got;
}

TEST_F(StopRequestTest, AReadAfterTheRequestEndsAtOnceWithoutAskingThePort) {
  peer.Send("ready");
  Open();
  fake.clock.RequestStop(platform::kStopInterrupt);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, kComCharLimitMs), ReadResult::kTimedOut);
  EXPECT_EQ(fake.serial.reads, 0);
  EXPECT_EQ(NowMs(), 0);
}

TEST_F(StopRequestTest, ARequestDuringAWaitEndsItThenAndALaterByteIsNotTaken) {
  peer.Send("late", 5000);  // ready 5 s on, within one 6 s read request
  Open();
  fake.clock.StopAt(2s, platform::kStopTerminate);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(line, byte, kComCharLimitMs), ReadResult::kTimedOut);
  EXPECT_EQ(NowMs(), 2000);
  EXPECT_EQ(fake.clock.StopSignal(), platform::kStopTerminate);
  EXPECT_EQ(fake.serial.bytesRead, 0u);
}

TEST_F(StopRequestTest, ARequestAfterTheByteThatIsReadyEndsTheNextRead) {
  peer.Send("A").Send("B", 3000);
  Open();
  fake.clock.StopAt(1s, platform::kStopHangUp);
  EXPECT_EQ(ReadUntilFailure(line), "A");
  EXPECT_EQ(NowMs(), 1000);
}

// The check lies between bytes: every byte before the request comes whole, none after it.
TEST_F(StopRequestTest, TheBytesBeforeTheRequestAreReadAndNoneAfter) {
  for (const std::size_t before : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
    fake::FakePlatform platform;
    fake::ScriptedPeer far;
    far.Send("0123456789");
    platform.serial.peer = &far;
    platform.serial.stopAfterBytes = fake::FakeSerialPorts::StopAfter{before, 2};
    Console quiet{platform.terminal};
    std::unique_ptr<platform::SerialPort> port;
    const ComLine stopped{platform.clock, quiet, port};
    ASSERT_TRUE(OpenComPort(stopped, platform.Get(), 1));
    EXPECT_EQ(ReadUntilFailure(stopped), std::string("0123456789").substr(0, before)) << before;
    EXPECT_EQ(platform.serial.bytesRead, before);
  }
}

TEST_F(StopRequestTest, NothingIsWrittenOnceTheRequestHasCome) {
  Open();
  EXPECT_TRUE(WriteComString(line, "CO M \r\n"));
  fake.clock.RequestStop(platform::kStopInterrupt);
  EXPECT_FALSE(WriteComString(line, "SS 0\r\n"));
  const std::uint8_t block[] = {1, 2, 3};
  EXPECT_FALSE(WriteComBytes(line, block));
  EXPECT_EQ(fake.serial.written, "CO M \r\n");
  EXPECT_EQ(peer.received, "CO M \r\n");
}

TEST_F(StopRequestTest, ASleepEndsWhenTheRequestComesAndEveryLaterOneAtOnce) {
  fake.clock.StopAt(1200ms, platform::kStopInterrupt);
  fake.clock.SleepMs(500);
  EXPECT_EQ(NowMs(), 500);
  EXPECT_EQ(fake.clock.StopSignal(), 0);
  fake.clock.SleepMs(5000);
  EXPECT_EQ(NowMs(), 1200);
  fake.clock.SleepMs(5000);
  EXPECT_EQ(NowMs(), 1200);
  EXPECT_EQ(fake.clock.StopSignal(), platform::kStopInterrupt);
}

TEST_F(StopRequestTest, TheFirstRequestIsTheOneThatCounts) {
  fake.clock.RequestStop(platform::kStopTerminate);
  fake.clock.RequestStop(platform::kStopInterrupt);
  EXPECT_EQ(fake.clock.StopSignal(), platform::kStopTerminate);
  EXPECT_EQ(fake.clock.stopRequests, 2);
}

}  // namespace
}  // namespace dl::test
