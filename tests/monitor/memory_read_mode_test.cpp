// Reads that stop at the first failure, as a survey makes them, beside the download's reads that
// go on: a board that has gone quiet costs one character time limit, not one for every byte and
// every echo still to come.
#include <gtest/gtest.h>

#include "monitor/board_connect.h"
#include "monitor/board_identity.h"
#include "monitor/memory_commands.h"
#include "serial/com_line_fixture.h"

namespace dl::test {
namespace {

using enum CodeArea;

using MemoryReadMode = ComLineTest;

// The board echoes the first read command and then says nothing more.
void EchoThenSilence(fake::ScriptedPeer& peer) {
  peer.Send("MONITOR>RB 10123 \r\n");
}

TEST_F(MemoryReadMode, ADownloadAsksForEveryByteOfAWordAndReadsEachEcho) {
  EchoThenSilence(peer);
  Open();
  std::uint32_t value = 0;
  EXPECT_EQ(ReadMemWord(line, 0x10120, value), MemRead::kFailed);
  EXPECT_EQ(fake.serial.written, "RB 10123 \r\nRB 10122 \r\nRB 10121 \r\nRB 10120 \r\n");
}

TEST_F(MemoryReadMode, ASurveyStopsAtTheFirstByteThatDoesNotCome) {
  EchoThenSilence(peer);
  Open();
  std::uint32_t value = 0;
  const long long start = NowMs();
  EXPECT_EQ(ReadMemWord(line, 0x10120, value, MemReadMode::kStopAtFailure), MemRead::kFailed);
  EXPECT_EQ(fake.serial.written, "RB 10123 \r\n");
  EXPECT_LE(NowMs() - start, 14000) << "one character time limit at the port's 6 s";

  // Without even the ">RB": no echo is waited for after it.
  fake::ScriptedPeer silent;
  fake.serial.peer = &silent;
  std::uint8_t byte = 0;
  const std::size_t written = fake.serial.written.size();
  const std::size_t reads = static_cast<std::size_t>(fake.serial.reads);
  EXPECT_EQ(ReadMemByte(line, 0x4120, byte, MemReadMode::kStopAtFailure), MemRead::kFailed);
  EXPECT_EQ(fake.serial.written.substr(written), "RB 4120 \r\n");
  const std::size_t oneWait = static_cast<std::size_t>(fake.serial.reads) - reads;
  EXPECT_LE(oneWait, 3u) << "one wait's read requests, none for an echo";
}

TEST_F(MemoryReadMode, ASurveysVersionAndPersonalityReadsStopToo) {
  EchoThenSilence(peer);
  Open();
  std::string text;
  EXPECT_EQ(ReadVersionText(line, CODE_AREA_APPLICATION, text, MemReadMode::kStopAtFailure),
            MemRead::kFailed);
  std::uint16_t personality = 0;
  EXPECT_EQ(ReadPersonality(line, CODE_AREA_APPLICATION, personality, MemReadMode::kStopAtFailure),
            MemRead::kFailed);
  EXPECT_EQ(fake.serial.written, "RB 10123 \r\nRB 10123 \r\n") << "one read each";
}

TEST_F(MemoryReadMode, ADisconnectAfterQuietTakesTheEchoAlone) {
  peer.Send("CO 0\r\nMONITOR>");  // no prompt in front of the echo: the board never ended its line
  Open();
  const long long start = NowMs();
  DisconnectAfterQuiet(line, kDisconnectLimitMs);
  EXPECT_LT(NowMs() - start, 1000);
  EXPECT_EQ(fake.serial.written, "CO 0\r\n\r\n\r\n");
}

}  // namespace
}  // namespace dl::test
