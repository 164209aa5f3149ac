/*
 * Builds board images and LIF descriptions in memory for tests. ApplicationImage and BootImage
 * fill a sim::ImageLayout and pass it to sim::BuildBoardImage. LifImageFor chooses which of the
 * two a board letter gets. LibraryLif puts one entry per board into a lif::LifDescription, and
 * LibraryLifBytes serializes it with lif::BuildLif. LifImageFor and LibraryLif make each image the
 * same way, so a test can compare what a board took with the result of LifImageFor.
 */
#include "support/library_images.h"

#include "board_image.h"
#include "pointer_chain.h"

namespace dl::test {

namespace {

// Rounds up to a multiple of 0x400: 0x401 becomes 0x800, and 0x400 stays 0x400.
std::uint32_t Rounded(std::uint32_t size) {
  return (size + 0x3FF) & ~0x3FFu;
}

std::string RevisionText(const LifRevision& revision) {
  return FormatRevisionText(revision);
}

lif::EntryDescription EntryWith(BoardTypeId kind, std::vector<std::uint8_t> data,
                                std::uint32_t flash, const LifRevision& revision) {
  lif::EntryDescription entry = lif::Entry(kind, std::move(data));
  entry.flashAddress = flash;
  entry.revision = revision;
  // Every entry gets the same fixed date, whatever its board.
  entry.date = {2026, 12, 12};
  return entry;
}

}  // namespace

std::vector<std::uint8_t> ApplicationImage(char letter, const std::string& version,
                                           std::uint16_t personality, std::uint32_t seed) {
  sim::ImageLayout layout;
  // For 'S' the second value is 1; for every other letter it is 0.
  layout.loadAddress =
      sim::ApplicationBase({letter, letter == 'S' ? std::uint8_t{1} : std::uint8_t{0}});
  // The size runs from the load address to the end of the chain, so the image is as small as the
  // chain allows.
  layout.size = Rounded(sim::kApplicationAnchor + sim::kChainSpan - layout.loadAddress);
  layout.area = sim::Area::kApplication;
  layout.version = version;
  layout.personality = personality;
  layout.seed = seed;
  return sim::BuildBoardImage(layout).value();
}

std::vector<std::uint8_t> BootImage(const std::string& version, std::uint32_t seed) {
  sim::ImageLayout layout;
  layout.loadAddress = 0;
  layout.size = Rounded(sim::kBootAnchor + sim::kChainSpan);
  layout.area = sim::Area::kBoot;
  layout.version = version;
  layout.seed = seed;
  return sim::BuildBoardImage(layout).value();
}

std::vector<std::uint8_t> LifImageFor(char letter, const LibraryLifContents& contents) {
  const std::string version = RevisionText(contents.revision);
  // Boot code ignores `contents`. It always reports 1.00.0004 with the default seed, which matches
  // the {1, 0, 4, 0} revision its entry gets.
  if (letter == 'B') return BootImage("1.00.0004");
  // The seed is the letter's character code, so each board gets a different image.
  const std::uint32_t seed = static_cast<std::uint32_t>(letter);
  return ApplicationImage(letter, version, 0xFFFF, seed);
}

lif::LifDescription LibraryLif(const LibraryLifContents& contents) {
  lif::LifDescription lif;
  lif.version = 0x00010200;
  lif.libraryName = contents.libraryName;
  const LifRevision& revision = contents.revision;
  // Entries go in a fixed order: boot, main, display, picker, drive sled, identity. Leaving out an
  // optional one does not reorder the rest.
  if (contents.withBoot)
    lif.entries.push_back(EntryWith(BOARD_BOOT, LifImageFor('B', contents), 0, {1, 0, 4, 0}));
  lif.entries.push_back(EntryWith(BOARD_MAIN, LifImageFor('M', contents), 0x10000, revision));
  lif.entries.push_back(EntryWith(BOARD_DISPLAY, LifImageFor('D', contents), 0x10000, revision));
  if (contents.withPicker)
    lif.entries.push_back(EntryWith(BOARD_PICKER, LifImageFor('P', contents), 0x4000, revision));
  lif.entries.push_back(EntryWith(BOARD_DRIVE_SLED, LifImageFor('S', contents), 0x4000, revision));
  if (contents.withIdentity)
    lif.entries.push_back(
        EntryWith(BOARD_IDENTITY, lif::IdentityRecord(contents.identities), 0, {}));
  return lif;
}

std::vector<std::uint8_t> LibraryLifBytes(const LibraryLifContents& contents) {
  return lif::BuildLif(LibraryLif(contents));
}

}  // namespace dl::test
