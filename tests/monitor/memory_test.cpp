// Memory bytes, and the personality and version text found through a board's chain of addresses.
#include "monitor/memory_commands.h"

#include <gtest/gtest.h>

#include "monitor/board_connect.h"
#include "monitor/board_identity.h"
#include "serial/com_line_fixture.h"
#include "support/sim_line.h"

namespace dl::test {
namespace {

using enum CodeArea;

using MemoryCommands = ComLineTest;

// The reply of a monitor that echoes "RB <address> " after its prompt, then says the value.
std::string ReadReply(const char* address, const char* value) {
  // ReadReply("10120", "2a") gives "MONITOR>RB 10120 \r\n2a\r\n", the echoed command followed by
  // the value on its own line.
  return std::string("MONITOR>RB ") + address + " \r\n" + value + "\r\n";
}

// The address is written in lower-case hex without "0x" and with a trailing blank, and the reply
// "2a" is taken as hex, giving 0x2A.
TEST_F(MemoryCommands, ReadsAByteFromTheReplyThatEchoesItsAddress) {
  peer.Send(ReadReply("10120", "2a"));
  Open();
  std::uint8_t value = 0;
  EXPECT_EQ(ReadMemByte(line, 0x10120, value), MemRead::kOk);
  EXPECT_EQ(value, 0x2A);
  EXPECT_EQ(fake.serial.written, "RB 10120 \r\n");
  EXPECT_EQ(fake.terminal.output, "");
}

// One reply from the far end, and the console text expected after ReadMemByte fails on it.
struct BrokenReadCase {
  const char* name;
  const char* reply;
  const char* output;
};

// Makes gtest print a case by its name instead of its raw fields.
void PrintTo(const BrokenReadCase& c, std::ostream* out) {
  *out << c.name;
}

class BrokenRead : public ComLineTest, public ::testing::WithParamInterface<BrokenReadCase> {};

TEST_P(BrokenRead, IsReportedAsFailed) {
  peer.Send(GetParam().reply);
  Open();
  std::uint8_t value = 0;
  EXPECT_EQ(ReadMemByte(line, 0x10120, value), MemRead::kFailed);
  EXPECT_EQ(fake.terminal.output, GetParam().output);
}

// A reply without the '>' before "RB", or with a value that does not fit in a byte such as 1ff,
// also fails, and neither case prints anything.
INSTANTIATE_TEST_SUITE_P(
    Replies, BrokenRead,
    // "Wrong address" only where the board named another address; a reply that a time-out cut
    // short says nothing of the kind.
    ::testing::Values(BrokenReadCase{"WrongAddressEcho", ">RB 10121 2a\r\n", "Wrong address\n"},
                      BrokenReadCase{"EchoNotANumber", ">RB x10120 2a\r\n", "Wrong address\n"},
                      BrokenReadCase{"NoAnswer", "", ""},
                      BrokenReadCase{"EchoCutShort", ">RB 101", ""},
                      BrokenReadCase{"ValueNeverComes", ">RB 10120 \r\n", ""},
                      BrokenReadCase{"ValueCutShort", ">RB 10120 2", ""},
                      BrokenReadCase{"ValueTooLargeForAByte", ">RB 10120 1ff\r\n", ""},
                      BrokenReadCase{"NoReplyMarker", "RB 10120 2a\r\n", ""}),
    [](const ::testing::TestParamInfo<BrokenReadCase>& info) { return info.param.name; });

// The bytes at 10123, 10122, 10121 and 10120 are 0x00, 0x01, 0x01 and 0x20, so the little-endian
// word is 0x00010120. The values "1" and "01" both parse as 1.
TEST_F(MemoryCommands, AWordIsReadFromItsHighestByteDownAndItsBytesAreLittleEndian) {
  peer.Send(ReadReply("10123", "0") + ReadReply("10122", "1") + ReadReply("10121", "01") +
            ReadReply("10120", "20"));
  Open();
  std::uint32_t word = 0;
  EXPECT_EQ(ReadMemWord(line, 0x10120, word), MemRead::kOk);
  EXPECT_EQ(word, 0x10120u);
  EXPECT_EQ(fake.serial.written, "RB 10123 \r\nRB 10122 \r\nRB 10121 \r\nRB 10120 \r\n");
}

// The second reply echoes 99 instead of 10122, yet the word still sends all four commands before
// it returns kFailed with a single "Wrong address".
TEST_F(MemoryCommands, AWordGoesOnPastAWrongEchoButFails) {
  peer.Send(ReadReply("10123", "0") + ">RB 99 1\r\n" + ReadReply("10121", "01") +
            ReadReply("10120", "20"));
  Open();
  std::uint32_t word = 0;
  EXPECT_EQ(ReadMemWord(line, 0x10120, word), MemRead::kFailed);
  EXPECT_EQ(fake.serial.written, "RB 10123 \r\nRB 10122 \r\nRB 10121 \r\nRB 10120 \r\n");
  EXPECT_EQ(fake.terminal.output, "Wrong address\n");
}

// Both address and value are lower-case hex with no leading zeros, so 0x00 goes out as "0". A
// reply that echoes the command after the prompt makes the result kEchoed.
TEST_F(MemoryCommands, WritesAByteInLowerCaseHexWithoutLeadingZeros) {
  peer.Send("MONITOR>WF 101a0 f1 \r\nMONITOR>WF 101a1 0 \r\n");
  Open();
  EXPECT_EQ(WriteMemByte(line, 0x101A0, 0xF1), MemWrite::kEchoed);
  EXPECT_EQ(WriteMemByte(line, 0x101A1, 0x00), MemWrite::kEchoed);
  EXPECT_EQ(fake.serial.written, "WF 101a0 f1 \r\nWF 101a1 0 \r\n");
}

// The reply for 10121 echoes 10125, so the anchor word is not trusted: WritePersonality returns
// kUnreachable and never sends a WF command.
TEST_F(MemoryCommands, NothingIsWrittenThroughAChainThatCouldNotBeRead) {
  // The anchor's word comes back with a wrong echo: its value must not lead to a write.
  peer.Send(ReadReply("10123", "0") + ReadReply("10122", "1") + ">RB 10125 01\r\n" +
            ReadReply("10120", "40"));
  Open();
  EXPECT_EQ(WritePersonality(line, CODE_AREA_APPLICATION, 0xF0FF), PersonalityWrite::kUnreachable);
  EXPECT_EQ(fake.serial.written.find("WF"), std::string::npos) << fake.serial.written;
}

// Against the simulated library, whose chains sit right behind their anchors: D at anchor + 0x20,
// R at + 0x40, V at + 0x60 and P at + 0x80.
class Chain : public SimLineTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The display board D gets application text 5.03.0011 with personality 0xF1FF and boot text
  // 1.00.0003 with personality 0x1234. The ASSERT stops the test if D does not answer alive.
  void SetUp() override {
    Start({EchoSetting(GetParam()), "app D 5.03.0011 0xF1FF", "boot D 1.00.0003 0x1234"});
    ASSERT_EQ(ConnectBoard(line, BOARD_DISPLAY, 0, 40000), ConnectAnswer::kAlive);
  }
  // Keeps only the RB commands the model saw sent to D, so the connect's own commands stay out of
  // the comparisons.
  std::vector<std::string> Reads() {
    std::vector<std::string> reads;
    for (const std::string& command : model->CommandsTo("D"))
      if (command.starts_with("RB")) reads.push_back(command);
    return reads;
  }
};

// The chain shows in the reads: the word at 0x10120, then the word at 0x10144, then the two
// personality bytes 101a1 and 101a0, each read highest address first.
TEST_P(Chain, APersonalityIsReadThroughTheAnchorAndTheDescriptor) {
  std::uint16_t personality = 0;
  EXPECT_EQ(ReadPersonality(line, CODE_AREA_APPLICATION, personality), MemRead::kOk);
  EXPECT_EQ(personality, 0xF1FF);
  EXPECT_EQ(Reads(), (std::vector<std::string>{"RB 10123 ", "RB 10122 ", "RB 10121 ", "RB 10120 ",
                                               "RB 10147 ", "RB 10146 ", "RB 10145 ", "RB 10144 ",
                                               "RB 101a1 ", "RB 101a0 "}));
  EXPECT_EQ(ReadPersonality(line, CODE_AREA_BOOT, personality), MemRead::kOk);
  EXPECT_EQ(personality, 0x1234);
}

// TakeWritten first discards the connect's output. 0xF0FF is written as f0 to 0x101A0 and then ff
// to 0x101A1, and the model then holds 0xF0FF as the application personality.
TEST_P(Chain, APersonalityIsWrittenHighByteFirst) {
  TakeWritten();
  EXPECT_EQ(WritePersonality(line, CODE_AREA_APPLICATION, 0xF0FF), PersonalityWrite::kEchoed);
  const std::string written = TakeWritten();
  EXPECT_TRUE(written.ends_with("WF 101a0 f0 \r\nWF 101a1 ff \r\n")) << written;
  EXPECT_EQ(model->Chain({'D', 0}, sim::Area::kApplication).personality, 0xF0FF);
}

// Each text costs twelve reads to follow its chain and nine for its characters, as in "1.00.0003",
// so 42 RB reads in all.
TEST_P(Chain, VersionTextsAreReadBootFirstNineBytesEach) {
  std::string boot;
  std::string application;
  EXPECT_EQ(ReadVersionTexts(line, boot, application), MemRead::kOk);
  EXPECT_EQ(boot, "1.00.0003");
  EXPECT_EQ(application, "5.03.0011");
  // Twelve reads to each version text, then its nine bytes.
  EXPECT_EQ(Reads().size(), 2u * (12 + 9));
}

// Names the instances WithEcho and WithoutEcho after the echo setting.
INSTANTIATE_TEST_SUITE_P(Echo, Chain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

class LibraryIdentity : public SimLineTest, public ::testing::WithParamInterface<bool> {};

// GetLibId connects to board D, reads the chain starting from RB 10123, and disconnects with "CO
// 0", after which the model reports no board routed.
TEST_P(LibraryIdentity, IsTheDisplayBoardsApplicationPersonality) {
  Start({EchoSetting(GetParam()), "app D 5.03.0011 0xF0FF"});
  std::uint16_t identity = 0;
  EXPECT_EQ(GetLibId(line, identity), LibraryId::kRead);
  EXPECT_EQ(identity, 0xF0FF);
  const std::string written = TakeWritten();
  EXPECT_TRUE(written.starts_with("CO D \r\n\r\n\r\nRB 10123 \r\n")) << written;
  EXPECT_TRUE(written.ends_with("CO 0\r\n\r\n\r\n")) << written;
  EXPECT_EQ(model->Routed(), std::nullopt);
}

// With D absent, the connect fails: GetLibId returns kNoConnect, leaves the earlier 0x1234 in
// place, and prints both messages.
TEST_P(LibraryIdentity, AMissingDisplayBoardLeavesTheIdentityAlone) {
  Start({EchoSetting(GetParam()), "absent D"});
  std::uint16_t identity = 0x1234;
  EXPECT_EQ(GetLibId(line, identity), LibraryId::kNoConnect);
  EXPECT_EQ(identity, 0x1234);
  EXPECT_EQ(TakeOutput(),
            "Did not receive specific board ALIVE.\nGetLibId: Cannot connect to display board.\n");
}

INSTANTIATE_TEST_SUITE_P(Echo, LibraryIdentity, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithEcho" : "WithoutEcho";
                         });

}  // namespace
}  // namespace dl::test
