// Spoiling a board's old application version after new boot code, against the simulated library:
// cleared and read back, or each way it cannot be, with what it says and what the board holds.
#include <gtest/gtest.h>

#include <optional>

#include "monitor/board_connect.h"
#include "monitor/memory_commands.h"
#include "support/occurrences.h"
#include "support/sim_line.h"
#include "update/update_board.h"

namespace dl::test {
namespace {

using enum CodeArea;

struct ClearCase {
  const char* name;
  std::vector<std::string> settings;  // faults of the main board
  CodeArea area;
  char letter;                                // as ClearVersion is told it
  std::optional<std::uint32_t> movedVersion;  // the chain first pointed here, over the line
  ClearVersionResult result;
  std::string output;  // in full
  bool cleared;        // the application version text at 0x10180 ends after its fourth character
};

void PrintTo(const ClearCase& c, std::ostream* out) {
  *out << c.name;
}

class ClearVersionTable : public SimLineTest, public ::testing::WithParamInterface<ClearCase> {
 protected:
  // Points the main board's application version record at `address`, over the line as a host
  // would, so that the faults count only what ClearVersion itself asks.
  void MoveVersionTo(std::uint32_t address) {
    const std::uint32_t link = sim::PlacesBehind(sim::kApplicationAnchor).record + 8;
    for (std::uint32_t i = 0; i < 4; ++i) {
      const auto byte = static_cast<std::uint8_t>(address >> (8 * i));
      ASSERT_EQ(WriteMemByte(line, link + i, byte), MemWrite::kEchoed);
    }
  }
};

// Without echo, a reply that did not come leaves the next one whole: each case shows its own
// failure rather than the ones that follow from it. Twelve reads find the version's address; the
// thirteenth reads the cleared byte back.
TEST_P(ClearVersionTable, ClearsOnlyWhatLiesInTheBoardsRangeAndReadsItBack) {
  const ClearCase& c = GetParam();
  std::vector<std::string> settings = {"echo off", "app M 5.03.0012"};
  settings.insert(settings.end(), c.settings.begin(), c.settings.end());
  Start(settings);
  ASSERT_EQ(ConnectBoard(line, BOARD_MAIN, 0, kConnectLimitMs), ConnectAnswer::kAlive);
  if (c.movedVersion) MoveVersionTo(*c.movedVersion);
  TakeOutput();
  TakeWritten();

  EXPECT_EQ(ClearVersion(line, c.area, c.letter), c.result);
  EXPECT_EQ(TakeOutput(), c.output);
  const std::string written = TakeWritten();
  EXPECT_EQ(Occurrences(written, "WF "), c.output.find("Clearing") != std::string::npos ? 1u : 0u)
      << written;
  // The fifth character of the text where it was laid out: its '.', or the NUL that spoils it.
  EXPECT_EQ(model->Memory({'M', 0}).Read(0x10184), c.cleared ? 0 : '.');
}

const std::string kFound = "ClearVersion: after GetVersionAddress vp=10180\n";
const std::string kClearing = kFound + "Clearing old application code.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ClearVersionTable,
    ::testing::Values(
        ClearCase{"ClearedAndReadBack",
                  {},
                  CODE_AREA_APPLICATION,
                  'M',
                  {},
                  ClearVersionResult::kOk,
                  kClearing,
                  true},
        ClearCase{"VersionAddressUnreadable",
                  {"fault M rb_silent nth 1"},
                  CODE_AREA_APPLICATION,
                  'M',
                  {},
                  ClearVersionResult::kFailed,
                  "ClearVersion: could not read the version address of board M; nothing is "
                  "written to it.\n",
                  false},
        ClearCase{"ReadBackFailed",
                  {"fault M rb_silent nth 13"},
                  CODE_AREA_APPLICATION,
                  'M',
                  {},
                  ClearVersionResult::kFailed,
                  kClearing +
                      "Error: Could not read the application version of board M back at 0x10184 "
                      "after clearing it; it is not confirmed.\n",
                  true},
        ClearCase{"WriteNotEchoed",
                  {"fault M wf_silent nth 1"},
                  CODE_AREA_APPLICATION,
                  'M',
                  {},
                  ClearVersionResult::kFailed,
                  kClearing +
                      "Error: Board M did not confirm the clearing of its application version: "
                      "0x0 was written at 0x10184, 0x2E was found.\n",
                  false},
        // The byte took, but the board never said so: a write it does not confirm is not trusted.
        ClearCase{"WriteTakenButNotConfirmed",
                  {"fault M wf_unanswered nth 1"},
                  CODE_AREA_APPLICATION,
                  'M',
                  {},
                  ClearVersionResult::kFailed,
                  kClearing +
                      "Error: Board M did not confirm the clearing of its application version: "
                      "0x0 was written at 0x10184, 0x0 was found.\n",
                  true},
        ClearCase{"WriteNotKept",
                  {"fault M wf_ignored at 0x10184"},
                  CODE_AREA_APPLICATION,
                  'M',
                  {},
                  ClearVersionResult::kFailed,
                  kClearing +
                      "Error: Board M did not keep the clearing of its application version: 0x0 "
                      "was written at 0x10184, 0x2E was found.\n",
                  false},
        // The text moved below the range of a main board's application: nothing is written.
        ClearCase{"AddressBelowTheBoardsRange",
                  {},
                  CODE_AREA_APPLICATION,
                  'M',
                  0x4000,
                  ClearVersionResult::kOk,
                  "ClearVersion: after GetVersionAddress vp=4000\n",
                  false},
        // An address within a sled's range, not only a main board's: cleared for a sled.
        ClearCase{"TheSameAddressInASledsRange",
                  {},
                  CODE_AREA_APPLICATION,
                  'S',
                  {},
                  ClearVersionResult::kOk,
                  kClearing,
                  true},
        ClearCase{"AddressAboveTheBoardsRange",
                  {},
                  CODE_AREA_APPLICATION,
                  'M',
                  0x7FFFF,
                  ClearVersionResult::kOk,
                  "ClearVersion: after GetVersionAddress vp=7ffff\n",
                  false},
        ClearCase{"ALetterWithoutARange",
                  {},
                  CODE_AREA_APPLICATION,
                  'T',
                  {},
                  ClearVersionResult::kOk,
                  kFound,
                  false},
        ClearCase{"BootCodeIsNeverCleared",
                  {},
                  CODE_AREA_BOOT,
                  'M',
                  {},
                  ClearVersionResult::kOk,
                  "ClearVersion: after GetVersionAddress vp=180\n",
                  false}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return info.param.name; });

}  // namespace
}  // namespace dl::test
