// The wire trace in virtual time: the record format byte for byte, runs of received bytes, image
// blocks by their CRC-32, how reads and waits end, sleeps and the request to stop, and when the
// records reach the file.
#include "serial/wire_trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_platform.h"
#include "serial/com_port.h"
#include "serial/crc32.h"
#include "serial/keywords.h"
#include "serial/receive.h"
#include "serial/traced_clock.h"
#include "support/trace_records.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// Views the characters of `text` as bytes in place. Nothing is copied, so the span lasts only as
// long as the text it came from.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Known values pin down the variant. Empty input gives 0, and the nine digits give 0xCBF43926,
// which the image-block test below expects again as crc32=0xcbf43926.
TEST(Crc32, GivesTheCommonCheckValues) {
  EXPECT_EQ(Crc32({}), 0u);
  EXPECT_EQ(Crc32(Bytes("a")), 0xE8B7BE43u);
  EXPECT_EQ(Crc32(Bytes("123456789")), 0xCBF43926u);
  const std::vector<std::uint8_t> zeros(32, 0);
  EXPECT_EQ(Crc32(zeros), 0x190A55ADu);
}

// One byte string and the quoted form TraceText must give for it. The same pair also checks that
// Unquote reads that form back.
struct TextCase {
  std::string bytes;
  std::string shown;
};

// The cases cover the named escapes \r, \n and \t; a backslash and a quote, each escaped with a
// backslash; bytes 0x00, 0x1b, 0x7f, 0x80 and 0xff as lowercase \xNN; the space and tilde shown as
// they are; and the empty text as two quotes.
TEST(TraceText, ShowsPrintableTextAsItIsAndEscapesEveryOtherByte) {
  const std::vector<TextCase> cases = {
      {"ver", "\"ver\""},
      {"CO M \r\n", "\"CO M \\r\\n\""},
      {"a\tb", "\"a\\tb\""},
      {"back\\slash \"quoted\"", "\"back\\\\slash \\\"quoted\\\"\""},
      {std::string("\0\x1b\x7f\x80\xff", 5), "\"\\x00\\x1b\\x7f\\x80\\xff\""},
      {" ~", "\" ~\""},
      {"", "\"\""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(TraceText(c.bytes), c.shown);
    // What a reader of the trace makes of it is the bytes again.
    std::size_t at = 0;
    std::string back;
    ASSERT_TRUE(Unquote(c.shown, at, back)) << c.shown;
    EXPECT_EQ(back, c.bytes);
    // Unquote leaves `at` just past the closing quote, so reaching the size shows it consumed the
    // whole quoted form and nothing more.
    EXPECT_EQ(at, c.shown.size());
  }
}

// Each test gets a fresh fake platform and a trace named "download" that writes to trace.txt in
// the fake files. The traced clock is attached to the trace, so its sleeps and stop requests
// become records.
class WireTraceTest : public ::testing::Test {
 protected:
  WireTraceTest() {
    std::uint32_t error = 0;
    trace = CreateWireTrace(fake.files, fake.clock, "trace.txt", "download", error);
    EXPECT_EQ(error, 0u);
    clock.Attach(*trace);
  }

  // Sets the fake clock's virtual time outright. Trace times count from the open, so At(2500000us)
  // before Opened makes the open time 0.
  void At(std::chrono::microseconds t) { fake.clock.now = t; }
  // The whole file once everything is written out.
  std::string File() {
    trace->Flush();
    return fake.files.written["trace.txt"];
  }
  // The records, without the first line.
  std::vector<std::string> Lines() {
    const std::string file = File();
    std::vector<std::string> lines;
    // Skips the header line, then splits at line ends. Each record must end in '\n' for the last
    // one to be taken.
    std::size_t start = file.find('\n') + 1;
    while (start < file.size()) {
      const std::size_t end = file.find('\n', start);
      lines.push_back(file.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  // Builds a new ComLine over the shared handle and the traced clock on each call, so reads and
  // writes in one test keep using the port that Open() opened.
  ComLine Line() { return {clock, console, handle, trace.get()}; }
  void Open() {
    fake.serial.peer = &peer;
    // The scripted peer must be set before the port opens. An ASSERT in this void helper returns
    // only from the helper, not from the test.
    ASSERT_TRUE(OpenComPort(Line(), fake.Get(), 1));
  }

  fake::FakePlatform fake;
  // Made in the constructor body. Members are destroyed in reverse order, so the handle, console
  // and traced clock go before it.
  std::unique_ptr<WireTrace> trace;
  TracedClock clock{fake.clock};
  Console console{fake.terminal};
  std::unique_ptr<platform::SerialPort> handle;
  fake::ScriptedPeer peer;
};

TEST_F(WireTraceTest, WritesTimeSinceTheOpenKindAndFieldsOneRecordALine) {
  At(2500000us);  // the trace begins some time before the port opens; times count from the open
  trace->Opened("/dev/ttyUSB0");
  At(3734567us);
  trace->Sent(Bytes("ver\r\n"), trace->Now(), true);
  At(3734600us);
  // Two bytes received at the same time join into one rx record.
  trace->Received('\r');
  trace->Received('\n');
  At(1002500000us);
  trace->Event("exit", "code=0");
  EXPECT_EQ(File(),
            "# download wire trace, format 1\n"
            "     0.000000 open \"/dev/ttyUSB0\"\n"
            "     1.234567 tx \"ver\\r\\n\"\n"
            "     1.234600 rx \"\\r\\n\"\n"
            "  1000.000000 exit code=0\n");
}

TEST_F(WireTraceTest, ReceivedBytesMakeOneRecordUntilAWriteAPauseOrTheirLength) {
  trace->Opened("COM1");
  At(10us);
  trace->Received('a');
  trace->Received('b');
  At(100010us);  // a pause of exactly 100 ms still belongs to the run
  trace->Received('c');
  At(200011us);  // a longer one begins the next
  trace->Received('d');
  // The send closes the run holding "d", and its tx record follows at the same time.
  trace->Sent(Bytes("x"), trace->Now(), true);
  At(300000us);
  // 1030 bytes split into a record of 1024 and one of 6. The last six are i = 1024 to 1029, whose
  // digits run from 4 to 9.
  for (int i = 0; i < 1030; ++i)
    trace->Received(static_cast<std::uint8_t>('0' + i % 10));
  const std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 6u) << File();
  EXPECT_EQ(lines[1], "     0.000010 rx \"abc\"");
  EXPECT_EQ(lines[2], "     0.200011 rx \"d\"");
  EXPECT_EQ(lines[3], "     0.200011 tx \"x\"");
  // Parsing gives the unquoted texts, so the length of the 1024-byte run can be measured.
  const std::vector<TraceRecord> records = ParseTrace(File());
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[4].texts.at(0).size(), 1024u);
  EXPECT_EQ(records[5].texts.at(0), "456789");
}

// Worked case: the header announces offset 0x400 and length 9, so the next 9-byte write shows as
// tx-data with the CRC-32 of "123456789".
TEST_F(WireTraceTest, ImageBlockAfterASendBytesHeaderIsRecordedByItsCrcNeverByItsBytes) {
  trace->Opened("COM1");
  const std::string block = "123456789";
  trace->Sent(Bytes(">SB S1 00000400 00000009 "), 0, true);
  trace->Sent(Bytes(block), 0, true);
  // The same length again without a header is an ordinary write.
  trace->Sent(Bytes("CO 0\r\nxyz"), 0, true);
  // A header that announces nothing, and one whose next write is something else.
  trace->Sent(Bytes(">SB S1 00000409 00000000 "), 0, true);
  trace->Sent(Bytes("abc"), 0, true);
  trace->Sent(Bytes(">SB M  0000aa00 00000004 "), 0, true);
  trace->Sent(Bytes("DL M "), 0, true);
  trace->Sent(Bytes("wxyz"), 0, false);  // announced no more: the write in between ended it
  // The failed send still shows its bytes as tx, followed by a tx-failed record with no fields.
  const std::vector<std::string> lines = Lines();
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "     0.000000 open \"COM1\"",
                       "     0.000000 tx \">SB S1 00000400 00000009 \"",
                       "     0.000000 tx-data offset=0x00000400 length=9 crc32=0xcbf43926",
                       "     0.000000 tx \"CO 0\\r\\nxyz\"",
                       "     0.000000 tx \">SB S1 00000409 00000000 \"",
                       "     0.000000 tx \"abc\"",
                       "     0.000000 tx \">SB M  0000aa00 00000004 \"",
                       "     0.000000 tx \"DL M \"",
                       "     0.000000 tx \"wxyz\"",
                       "     0.000000 tx-failed",
                   }));
  // The block's text must not occur anywhere in the file, the header record included.
  EXPECT_EQ(File().find(block), std::string::npos);
}

// Trace of the third read: two empty requests of 6000 ms, each followed by a pause of 500 ms, so
// the read gives up at 6 + 0.5 + 6 + 0.5 = 13 s with reason=time. The two bytes before it came in
// one rx record at 0.
TEST_F(WireTraceTest, ACharacterReadThatRunsOutShowsEachEmptyRequestThePausesAndWhy) {
  peer.Send("OK");
  Open();
  std::uint8_t byte = 0;
  ASSERT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kOk);
  ASSERT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kOk);
  EXPECT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kTimedOut);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "     0.000000 open \"COM1\"",
                         "     0.000000 rx \"OK\"",
                         "     6.000000 rx-none ms=6000",
                         "     6.000000 sleep ms=500",
                         "    12.500000 rx-none ms=6000",
                         "    12.500000 sleep ms=500",
                         "    13.000000 read-timeout limit=6000 reason=time",
                     }));
}

// After the hang-up every request fails at once. The whole run of failures before the time-out is
// one rx-failed record, timed at the first failure (0) and counting exactly the requests the fake
// port saw.
TEST_F(WireTraceTest, FailedReadRequestsInARowMakeOneRecordWithTheirCount) {
  peer.Send("z").HangUp();
  Open();
  std::uint8_t byte = 0;
  ASSERT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kOk);
  // Requests counted from here can only fail, since the read before took the only byte.
  const int readsBefore = fake.serial.reads;
  EXPECT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kTimedOut);
  const int failed = fake.serial.reads - readsBefore;
  ASSERT_GT(failed, 100);  // a failed request returns at once; the pause between them is 20 ms
  const std::vector<TraceRecord> records = ParseTrace(File());
  EXPECT_EQ(KindsOf(records),
            (std::vector<std::string>{"open", "rx", "rx-failed", "read-timeout"}));
  EXPECT_EQ(records[2].values.at("count"), std::to_string(failed));
  EXPECT_EQ(records[2].micros, 0);
  EXPECT_EQ(records[3].values.at("reason"), "time");
}

// After the stop nothing is recorded that did not happen: the pauses that return at once are no
// waits.
TEST_F(WireTraceTest, ARequestToStopIsRecordedOnceWhenFirstSeenAndEndsTheRead) {
  Open();
  // Worked case: the first read's request is cut at 2.5 s. The stop is recorded when first seen,
  // then the shortened request (ms=2500 of timeout=6000), then the time-out with reason=stop. The
  // second read ends at once with the same reason.
  fake.clock.StopAt(2500ms, platform::kStopInterrupt);
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kTimedOut);
  EXPECT_EQ(ReadComByte(Line(), byte, kComCharLimitMs), ReadResult::kTimedOut);
  clock.SleepMs(1000);
  EXPECT_EQ(clock.StopSignal(), platform::kStopInterrupt);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "     0.000000 open \"COM1\"",
                         "     2.500000 stop signal=2",
                         "     2.500000 rx-none ms=2500 timeout=6000",
                         "     2.500000 read-timeout limit=6000 reason=stop",
                         "     2.500000 read-timeout limit=6000 reason=stop",
                     }));
  // The fake clock was still asked for the 500 ms pause after the cut request and for the later
  // 1000 ms sleep. Both returned at once, and neither was recorded.
  EXPECT_EQ(fake.clock.sleeps, (std::vector<std::uint32_t>{500, 1000}));
}

TEST_F(WireTraceTest, WaitsOfTheRunAreRecordedAndThePacingOfFailedReadsIsNot) {
  Open();
  // Sleeps under 100 ms are not recorded but still pass virtual time, so the 100 ms sleep starts
  // at 0.119.
  clock.SleepMs(20);
  clock.SleepMs(99);
  clock.SleepMs(100);
  // The stop comes 2 s into the 6000 ms sleep, at 2.219.
  fake.clock.StopAt(fake.clock.now + 2s, platform::kStopTerminate);
  clock.SleepMs(6000);
  clock.SleepMs(5000);
  // The wait the stop cut short says how long it lasted; the one after it did not happen.
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "     0.000000 open \"COM1\"",
                         "     0.119000 sleep ms=100",
                         "     0.219000 sleep ms=2000 asked=6000",
                         "     2.219000 stop signal=15",
                     }));
  // Every sleep reached the fake clock, whether it was recorded or not.
  EXPECT_EQ(fake.clock.sleeps, (std::vector<std::uint32_t>{20, 99, 100, 6000, 5000}));
}

// One way WaitForKeywords can end without a match, and the last record it must leave, without the
// time column.
struct WaitCase {
  const char* name;
  std::string said;  // what the far end says, a byte every 0.6 s when paced
  bool paced;
  std::uint32_t limitMs;
  std::uint32_t talkLimit;
  std::string record;  // the last record
};

// Gives gtest the case name when it prints a parameter in a failure message.
void PrintTo(const WaitCase& c, std::ostream* out) {
  *out << c.name;
}

class KeywordWaitTrace : public WireTraceTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(KeywordWaitTrace, AWaitThatEndsWithoutItsWordSaysWhichWordsLimitsAndWhy) {
  const WaitCase& c = GetParam();
  for (const char ch : c.said)
    peer.Send(std::string(1, ch), c.paced ? 600 : 0);
  Open();
  // -1 means neither keyword was seen.
  EXPECT_EQ(WaitForKeywords(Line(), {"ALIVE", ">CO 0"}, c.limitMs, c.talkLimit), -1);
  const std::vector<std::string> lines = Lines();
  ASSERT_FALSE(lines.empty());
  // substr(14) drops the 13-character time column and the space after it.
  EXPECT_EQ(lines.back().substr(14), c.record) << File();
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, KeywordWaitTrace,
    ::testing::Values(WaitCase{"Talk", "ALIxxxxxxx", false, 0, 6,
                               "wait-timeout \"ALIVE\" \">CO 0\" limit=0 talk=6 reason=talk"},
                      WaitCase{"Limit", "abcdefgh", true, 1000, 0,
                               "wait-timeout \"ALIVE\" \">CO 0\" limit=1000 talk=0 reason=limit"},
                      WaitCase{"Read", "AL", false, 40000, 0,
                               "wait-timeout \"ALIVE\" \">CO 0\" limit=40000 talk=0 reason=read"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WireTraceTest, RecordsStayInMemoryUntilFlushedOrUntilAGoodDealHasGathered) {
  trace->Opened("COM1");
  trace->Sent(Bytes("ver\r\n"), 0, true);
  // One record is held in memory, not written, so the file is still empty.
  EXPECT_EQ(fake.files.written["trace.txt"], "");
  // Each record is 43 bytes, so 4000 of them come to about 172,000 bytes. That passes the 64 KiB
  // the test asks for, so part of the trace reaches the file before any flush.
  for (int i = 0; i < 4000; ++i)
    trace->Sent(Bytes("a command of twenty\r\n"), 0, true);
  const std::size_t early = fake.files.written["trace.txt"].size();
  EXPECT_GE(early, 64u * 1024);
  trace->Event("exit", "code=0");
  // The traced clock was attached to this trace, so it is detached before the trace is destroyed.
  clock.Detach();
  trace.reset();  // a trace that goes writes out what it held
  const std::string file = fake.files.written["trace.txt"];
  EXPECT_LT(early, file.size());
  EXPECT_TRUE(file.ends_with(" exit code=0\n")) << file.substr(file.size() - 100);
  // 4003 records: the open, the first send, the 4000 sends and the exit.
  EXPECT_EQ(ParseTrace(file).size(), 4003u);
  // Destroying the trace also closed its file.
  EXPECT_FALSE(fake.files.open.contains("trace.txt"));
}

TEST_F(WireTraceTest, ClosingTheTracedPortRecordsItAndWritesTheTraceOut) {
  Open();
  ASSERT_TRUE(WriteComString(Line(), "RU\r\n"));
  // The write stays in memory until the port is closed.
  EXPECT_EQ(fake.files.written["trace.txt"], "");
  CloseComPort(Line());
  EXPECT_FALSE(fake.serial.isOpen);
  EXPECT_EQ(fake.files.written["trace.txt"],
            "# download wire trace, format 1\n"
            "     0.000000 open \"COM1\"\n"
            "     0.000000 tx \"RU\\r\\n\"\n"
            "     0.000000 close\n");
}

TEST_F(WireTraceTest, APortThatCannotBeOpenedIsRecordedWithTheSystemsCode) {
  // The fake fails the open step with system code 13, which the record carries as error=13.
  fake.serial.openFailure = platform::SerialOpenFailure{platform::SerialOpenStep::kOpen, 13};
  EXPECT_FALSE(OpenComPort(Line(), fake.Get(), 1));
  fake.serial.openFailure.reset();
  Open();
  SetComReadTimeout(Line(), 60000);
  // The next timeout change fails, and is recorded as set-timeout-failed with the value that was
  // asked for.
  fake.serial.setTimeoutFails = true;
  SetComReadTimeout(Line(), 1000);
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         "     0.000000 open-failed \"COM1\" error=13",
                         "     0.000000 open \"COM1\"",
                         "     0.000000 set-timeout ms=60000",
                         "     0.000000 set-timeout-failed ms=1000",
                     }));
}

}  // namespace
}  // namespace dl::test
