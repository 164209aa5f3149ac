// The argument vector is the fuzzer's input, on the fake platform with no library on the line.
//
// Input: the first byte chooses the surroundings (bit 0: the option string with every letter
// instead of the shipped one; bit 1: the port cannot be opened; bit 2: "lib.lif" is a LIF with a
// main board image; bit 3: "sled.img" is an image; bit 4: the system is Windows 95/98; bit 5: the
// system cannot be asked). The rest is the words, split at line feeds and NULs.
//
// The option loop runs alone first, with the request lists kept: each list stays within its slots
// and holds no two entries for one board type and number, before and after the checks that follow
// the last option (which add the default requests). Then the whole program runs with the same
// words: its exit code is one the README documents (0, 1 or 2), the port is opened at most once
// and is closed at the end, a command line the option loop refused never opens it, and a run that
// opened it (with no library there) ends with 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/platform_check.h"
#include "download/dispatcher.h"
#include "download/download_main.h"
#include "download/run.h"
#include "download/validate_requests.h"
#include "lif_writer.h"
#include "platform/fake/fake_platform.h"

namespace {

constexpr dl::OptionStrings kAllLetters{"c:C:f:F:mMdDpPs:S:oO:eE:g:G:hH?lLXxr:R:t:T:b:B:",
                                        "k:K:i:I:aA"};
constexpr std::size_t kMostWords = 64;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "args_fuzz: %s\n", what.c_str());
  std::abort();
}

struct Surroundings {
  bool allLetters = false;
  bool openFails = false;
  bool lif = false;
  bool ownImage = false;
  bool windows9x = false;
  bool unknownSystem = false;
};

void Prepare(const Surroundings& s, dl::fake::FakePlatform& fake) {
  if (s.openFails) fake.serial.openFailure = dl::platform::SerialOpenFailure{};
  if (s.lif) {
    static const std::vector<std::uint8_t> lif = [] {
      dl::lif::LifDescription description;
      const std::uint16_t identities[] = {0xF1FF};
      description.entries = {
          dl::lif::Entry(dl::BOARD_MAIN, {1, 2, 3, 4}),
          dl::lif::Entry(dl::BOARD_IDENTITY, dl::lif::IdentityRecord(identities))};
      description.entries[0].revision = {5, 3, 12, 0};
      description.entries[0].flashAddress = 0x10000;
      return dl::lif::BuildLif(description);
    }();
    fake.files.files["lib.lif"] = lif;
  }
  if (s.ownImage) fake.files.files["sled.img"] = std::vector<std::uint8_t>(64, 0x5A);
  if (s.windows9x) fake.system.osVersion = dl::platform::OsVersion{1, 4, 10, 2222, "A", ""};
  if (s.unknownSystem) fake.system.osVersion.reset();
}

void CheckList(const dl::BoardTargetList& list, const char* which, const char* when) {
  if (list.count >= dl::kTargetSlots)
    Fail(std::string("the ") + which + " list " + when + " has " + std::to_string(list.count) +
         " entries and no slot left");
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const dl::BoardTarget& entry = list.entries[i];
    std::uint8_t boards = 0;
    if (dl::GetBoardCount(entry.boardType, boards) != 0 || entry.boardType == dl::BOARD_NONE)
      Fail(std::string("the ") + which + " list " + when + " holds a board type out of range");
    if (entry.boardNumber > boards)
      Fail(std::string("the ") + which + " list " + when + " holds board number " +
           std::to_string(entry.boardNumber));
    for (std::uint32_t j = i + 1; j < list.count; ++j) {
      if (list.entries[j].boardType == entry.boardType &&
          list.entries[j].boardNumber == entry.boardNumber)
        Fail(std::string("the ") + which + " list " + when + " holds entries " + std::to_string(i) +
             " and " + std::to_string(j) + " for one board");
    }
  }
}

void CheckLists(const dl::Run& run, const char* when) {
  CheckList(run.application, "application", when);
  CheckList(run.boot, "boot", when);
  CheckList(run.identity, "identity", when);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  Surroundings s;
  s.allLetters = (bytes[0] & 1) != 0;
  s.openFails = (bytes[0] & 2) != 0;
  s.lif = (bytes[0] & 4) != 0;
  s.ownImage = (bytes[0] & 8) != 0;
  s.windows9x = (bytes[0] & 16) != 0;
  s.unknownSystem = (bytes[0] & 32) != 0;
  const dl::OptionStrings& strings = s.allLetters ? kAllLetters : dl::kShippedOptionStrings;

  std::vector<std::string> args{"download"};
  std::string word;
  for (std::size_t i = 1; i <= size; ++i) {
    if (i == size || bytes[i] == '\n' || bytes[i] == '\0') {
      if (i > 1) args.push_back(word);
      word.clear();
      if (args.size() > kMostWords) break;
    } else {
      word += static_cast<char>(bytes[i]);
    }
  }

  // The option loop alone, then the checks after it.
  dl::Step step = dl::Step::kGoOn;
  bool validated = false;
  {
    dl::fake::FakePlatform fake;
    Prepare(s, fake);
    dl::Run run(fake.Get());
    dl::ResetRequestLists(run);
    dl::CheckOsPlatform(run.console, fake.system, run.state.osPlatform);
    step = dl::ReadOptions(run, args, strings);
    CheckLists(run, "after the options");
    if (step == dl::Step::kGoOn) {
      validated = dl::ValidateRequests(run) == dl::Step::kGoOn;
      CheckLists(run, "after their checks");
    }
    if (fake.serial.opens != 0) Fail("the option loop opened the port");
  }

  // The whole program.
  dl::fake::FakePlatform fake;
  Prepare(s, fake);
  const int code = dl::DownloadMain(fake.Get(), args, strings);
  if (code < 0 || code > 2) Fail("exit code " + std::to_string(code));
  if (fake.serial.opens > 1)
    Fail("the port was opened " + std::to_string(fake.serial.opens) + " times");
  if (fake.serial.isOpen) Fail("the port was left open");
  if (fake.serial.closes > fake.serial.opens) Fail("the port was closed more often than opened");
  // With nothing at the far end of the line, a run that opened the port cannot reach its end.
  if (fake.serial.opens != 0 && code != 1)
    Fail("exit code " + std::to_string(code) + " without a library on the line");
  if (step != dl::Step::kGoOn || !validated) {
    if (fake.serial.opens != 0) Fail("a command line the checks refused opened the port");
    const int expected = step == dl::Step::kEndSuccess ? 0 : 1;
    if (code != expected)
      Fail("exit code " + std::to_string(code) + " where the option loop says " +
           std::to_string(expected));
  }
  return 0;
}
