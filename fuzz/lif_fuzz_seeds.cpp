// Writes the starting corpus of the LIF fuzz target into the directory named first, and makes
// the working corpus directory named second if it is missing (what earlier runs found there is
// kept): a few well-formed files and a few odd ones, made with the writer so that no binary file
// is kept in the tree.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lif_writer.h"
#include "seed_directories.h"

namespace {

using dl::lif::BuildLif;
using dl::lif::Entry;
using dl::lif::EntryDescription;
using dl::lif::LifDescription;

LifDescription Typical() {
  LifDescription lif;
  lif.version = 0x00010200;
  EntryDescription boot = Entry(dl::BOARD_BOOT, {1, 2, 3, 4});
  boot.revision = {5, 3, 12, 16};
  boot.date = {2003, 5, 14};
  EntryDescription main = Entry(dl::BOARD_MAIN, std::vector<std::uint8_t>(40, 0x5A));
  main.flashAddress = 0x10000;
  main.revision = {5, 1, 7, 32};
  const std::uint16_t identities[] = {0xF1FF, 0xF0FF};
  lif.entries = {boot, main, Entry(dl::BOARD_IDENTITY, dl::lif::IdentityRecord(identities)),
                 Entry(dl::BOARD_COMMENT, {'h', 'i'})};
  return lif;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path seeds;
  if (!dl::fuzz::PrepareSeedDirectories("lif_fuzz_seeds", argc, argv, seeds)) return 1;

  std::vector<std::vector<std::uint8_t>> files;
  files.push_back(BuildLif(Typical()));
  LifDescription k1000 = Typical();
  k1000.libraryName = "K1000";
  files.push_back(BuildLif(k1000));
  LifDescription longDirectory = Typical();
  longDirectory.directoryLength = 0x400;
  files.push_back(BuildLif(longDirectory));
  LifDescription outside = Typical();
  outside.entries[1].offset = 0xFFFFFFF0;
  outside.entries[2].length = 0x2000;
  files.push_back(BuildLif(outside));
  LifDescription manyEntries;
  manyEntries.entries.assign(13, Entry(dl::BOARD_COMMENT));
  manyEntries.entries.push_back(Entry(dl::BOARD_PICKER, {9}));
  manyEntries.appendEod = false;
  files.push_back(BuildLif(manyEntries));
  std::vector<std::uint8_t> cut = BuildLif(Typical());
  cut.resize(20);
  files.push_back(cut);

  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!dl::fuzz::WriteSeed("lif_fuzz_seeds", seeds / ("seed" + std::to_string(i) + ".lif"),
                             files[i]))
      return 1;
  }
  return 0;
}
