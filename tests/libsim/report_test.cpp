// What the report and the line's loss record tell a test: the bytes of every written range (as a
// CRC-32, and as bytes when short), and where the line lost bytes in each direction.
#include <gtest/gtest.h>

#include "crc32.h"
#include "library_line.h"
#include "monitor_words.h"

namespace dl::test {
namespace {

std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(SimReport, Crc32IsTheCommonOne) {
  EXPECT_EQ(sim::Crc32(AsBytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(sim::Crc32(AsBytes("")), 0u);
  EXPECT_EQ(sim::Crc32(AsBytes(std::string(1, '\0'))), 0xD202EF8Du);
}

TEST(SimReport, EveryWrittenRangeWithItsLengthAndCrc) {
  LibraryLine line{sim::Scenario()};
  const auto image = TestImage(0x10000, 0x800);
  line.Command("CO M ");
  line.Send("DL M  00010000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  line.Command("WF 20000 f1 ");
  line.Command("WF 20001 0 ");
  const std::string report = line.model().Report();
  EXPECT_NE(report.find("board M range 0x00010000-0x000107ff length 2048 crc32 0x" +
                        sim::Hex(sim::Crc32(image), 8, false) + "\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("board M range 0x00020000-0x00020001 length 2 crc32 0x" +
                        sim::Hex(sim::Crc32(std::vector<std::uint8_t>{0xF1, 0x00}), 8, false) +
                        " bytes f100\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(line.model().Memory({'M', 0}).Bytes({0x10000, 0x107FF}), image);
}

// The report line of a board's whole memory, by its CRC.
std::string MemoryLine(const std::string& report, const std::string& board) {
  const std::string start = "board " + board + " memory crc32 0x";
  const std::size_t at = report.find(start);
  if (at == std::string::npos) return {};
  return report.substr(at, report.find('\n', at) - at);
}

TEST(SimReport, CountsWhatChangesALibraryAndEachBoardsMemoryByCrc) {
  LibraryLine line{sim::Scenario()};
  const std::string before = line.model().Report();
  EXPECT_NE(before.find("library changes memory-writes 0 downloads 0 unlearns 0 reboots 0\n"),
            std::string::npos)
      << before;
  const std::string held = MemoryLine(before, "M");
  ASSERT_FALSE(held.empty()) << before;
  EXPECT_NE(held, MemoryLine(before, "D")) << "each board's images differ";

  // Reading changes nothing.
  line.Command("CO M ");
  line.Command("RB 10120 ");
  const std::string afterRead = line.model().Report();
  EXPECT_NE(afterRead.find("library changes memory-writes 0 downloads 0 unlearns 0 reboots 0\n"),
            std::string::npos);
  EXPECT_EQ(MemoryLine(afterRead, "M"), held);

  // A write is counted and shows in the CRC; writing the old byte back brings the CRC back, not
  // the count.
  const std::uint8_t old = line.model().Memory({'M', 0}).Read(0x10124);
  line.Command("WF 10124 " + sim::Hex(static_cast<std::uint8_t>(old ^ 0x5A), 0, false) + " ");
  const std::string written = line.model().Report();
  EXPECT_NE(written.find("library changes memory-writes 1 downloads 0"), std::string::npos);
  EXPECT_NE(MemoryLine(written, "M"), held);
  line.Command("WF 10124 " + sim::Hex(old, 0, false) + " ");
  const std::string restored = line.model().Report();
  EXPECT_NE(restored.find("library changes memory-writes 2 downloads 0"), std::string::npos);
  EXPECT_EQ(MemoryLine(restored, "M"), held);

  // A download and a restart are counted too.
  const auto image = TestImage(0x10000, 0x400);
  line.Send("DL M  00010000 \r\n");
  ASSERT_TRUE(ServeDownload(line, image).ended);
  line.Command("CO 0");
  line.Send("reboot\r\n");
  line.ReadFor(10000);
  EXPECT_NE(line.model().Report().find(
                "library changes memory-writes 2 downloads 1 unlearns 0 reboots 1\n"),
            std::string::npos)
      << line.model().Report();
}

TEST(SimReport, MemoryCrcDependsOnTheBytesHeldNotOnHowTheyCame) {
  sim::BoardMemory preset;
  sim::BoardMemory written;
  const std::vector<std::uint8_t> bytes{1, 2, 3, 0xFF, 4};
  preset.Preset(0x12345, bytes);
  written.Write(0x12345, bytes);
  written.WriteByte(0x40000, 0xFF);  // erased flash reads 0xFF: nothing more is held
  EXPECT_EQ(preset.ContentCrc32(), written.ContentCrc32());
  written.WriteByte(0x40000, 0xFE);
  EXPECT_NE(preset.ContentCrc32(), written.ContentCrc32());
  sim::BoardMemory moved;
  moved.Preset(0x22345, bytes);  // the same bytes one page further on
  EXPECT_NE(preset.ContentCrc32(), moved.ContentCrc32());
}

// Puts the lost bytes back where the loss record says they were.
std::string Restored(std::string delivered, const std::vector<sim::LineLoss>& losses) {
  std::size_t inserted = 0;
  for (const sim::LineLoss& loss : losses)
    delivered.insert(loss.position + inserted++, 1, static_cast<char>(loss.value));
  return delivered;
}

TEST(SimReport, LossesSayWhereTheLineLostBytes) {
  LibraryLine clean{sim::Scenario()};
  LibraryLine lossy(ScenarioWith({"drop_to_host 5"}));
  for (LibraryLine* line : {&clean, &lossy}) {
    line->Send("ver\r\n");
    line->ReadQuiet();
  }
  const std::vector<sim::LineLoss> toHost = lossy.model().TakeLosses();
  EXPECT_TRUE(lossy.model().TakeLosses().empty());  // each loss is handed over once
  ASSERT_GE(toHost.size(), 10u);
  EXPECT_TRUE(toHost[0].toHost);
  EXPECT_EQ(Restored(lossy.heard(), toHost), clean.heard());
  EXPECT_EQ(toHost.size(), lossy.model().LostToHost());
  EXPECT_NE(lossy.model().Report().find("library line-losses to-host " +
                                        std::to_string(toHost.size()) + " from-host 0\n"),
            std::string::npos);

  // From the host: its 4th byte, the carriage return of "ver\r\n", at position 3. A strict
  // monitor then hears "ver" ended by a bare line feed: a malformed command.
  LibraryLine deaf(ScenarioWith({"drop_from_host 4"}));
  deaf.Send("ver\r\n");
  EXPECT_NE(deaf.ReadQuiet().find("Unknown command: ver\r\n"), std::string::npos);
  EXPECT_EQ(deaf.model().Malformed(), 1u);
  const std::vector<sim::LineLoss> fromHost = deaf.model().TakeLosses();
  ASSERT_EQ(fromHost.size(), 1u);
  EXPECT_FALSE(fromHost[0].toHost);
  EXPECT_EQ(fromHost[0].position, 3u);
  EXPECT_EQ(fromHost[0].value, '\r');
  EXPECT_EQ(deaf.model().LostFromHost(), 1u);
}

}  // namespace
}  // namespace dl::test
