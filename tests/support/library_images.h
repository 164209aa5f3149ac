// Board images and LIF files as a library of this kind takes them, made in memory for tests: each
// image carries the chain through which a board reports its version and personality, so that a
// board that has taken it reports what the LIF says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lif_writer.h"

namespace dl::test {

// An application image for a board of this letter (M and D load at 0x10000, the others at
// 0x4000) whose chain reports `version` and `personality`; as small as the chain allows, rounded
// up to whole kilobytes.
std::vector<std::uint8_t> ApplicationImage(char letter, const std::string& version,
                                           std::uint16_t personality = 0xFFFF,
                                           std::uint32_t seed = 1);
// A boot image (loads at 0) whose boot chain reports `version`.
std::vector<std::uint8_t> BootImage(const std::string& version, std::uint32_t seed = 7);

// The usual contents of a LIF for these libraries: boot code, an image for the main, display and
// picker boards and the drive sleds, and an identity record. Images report "5.03.0012" (the
// revision 5.3.12) unless told otherwise.
struct LibraryLifContents {
  LifRevision revision{5, 3, 12, 0};
  std::vector<std::uint16_t> identities{0xF1FF};
  bool withBoot = true;
  bool withPicker = true;
  bool withIdentity = true;
  std::string libraryName = "K100";
};

lif::LifDescription LibraryLif(const LibraryLifContents& contents = {});
std::vector<std::uint8_t> LibraryLifBytes(const LibraryLifContents& contents = {});

// The image the LIF built by LibraryLif holds for this board letter ('B' for boot code).
std::vector<std::uint8_t> LifImageFor(char letter, const LibraryLifContents& contents = {});

}  // namespace dl::test
