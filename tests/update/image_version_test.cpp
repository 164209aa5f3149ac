// The version a board will report once it runs an image, read from the image through the chain the
// board follows: where the chain lies inside the image, where it starts outside it, and where one
// of its links leads out.
#include "update/image_version.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library_images.h"

namespace dl::test {
namespace {

using enum CodeArea;

// Stores `value` little-endian, low byte first. For example, 0x10140 at 0x120 becomes 40 01 01 00.
// `at` throws if any byte falls outside the image.
void PutWord(std::vector<std::uint8_t>& image, std::uint32_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    image.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// 0x200 bytes loaded at 0x10000 whose application chain is anchor 0x10120 -> D -> R, R + 8 -> V.
std::vector<std::uint8_t> Chained(std::uint32_t descriptor, std::uint32_t record,
                                  std::uint32_t text) {
  std::vector<std::uint8_t> image(0x200, 0);
  // Where an address lies in the image, if it does with `length` bytes behind it.
  const auto inside = [](std::uint32_t address, std::uint64_t length) {
    // The sum is taken in 64 bits so an address near the top of memory cannot wrap. In 32 bits,
    // 0xFFFFFFFC + 9 would wrap to 5 and pass. 0x10200 is the load address plus the image's 0x200
    // bytes.
    return address >= 0x10000 && std::uint64_t{address} + length <= 0x10200;
  };
  // The anchor always holds the descriptor, even one that points out of the image; that is the
  // case being tested.
  PutWord(image, 0x120, descriptor);
  // Each later link is stored only where it fits, so a chain that leads out leaves zeros behind
  // rather than throwing from `at`.
  if (inside(descriptor, 4)) PutWord(image, descriptor - 0x10000, record);
  // The text pointer sits 8 bytes into the record, so the record needs 12 bytes inside: 0x101F8 +
  // 12 = 0x10204 is past the end.
  if (inside(record, 12)) PutWord(image, record + 8 - 0x10000, text);
  const std::string version = "6.01.0002";
  for (std::size_t i = 0; i < version.size(); ++i) {
    // Text bytes are copied one by one while they fit. At 0x101F8 only 8 of the 9 characters land,
    // since 0x10200 - 0x101F8 = 8. At 0x101F7 all 9 fit, the last at 0x101FF.
    if (inside(text, i + 1)) image.at(text - 0x10000 + i) = version[i];
  }
  return image;
}

// The short text's expected value shows the nine bytes are returned as read, trailing NULs kept.
// The last case puts the text's final byte at exactly 0x101FF, the image's last byte.
TEST(ImageVersion, ReadsTheTextTheBoardWillReportWhereTheWholeChainIsInTheImage) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> image;
    std::uint32_t load;
    CodeArea area;
    std::string text;
  } cases[] = {
      {"main", ApplicationImage('M', "5.03.0012"), 0x10000, CODE_AREA_APPLICATION,
       std::string("5.03.0012")},
      {"picker, loaded below the anchor", ApplicationImage('P', "5.02.0007"), 0x4000,
       CODE_AREA_APPLICATION, std::string("5.02.0007")},
      {"boot code", BootImage("1.00.0004"), 0, CODE_AREA_BOOT, std::string("1.00.0004")},
      {"a short text, NULs after it", ApplicationImage('D', "5.1"), 0x10000, CODE_AREA_APPLICATION,
       std::string("5.1\0\0\0\0\0\0", 9)},
      {"the text in the image's last 9 bytes", Chained(0x10140, 0x10160, 0x101F7), 0x10000,
       CODE_AREA_APPLICATION, std::string("6.01.0002")},
  };
  for (const auto& c : cases) {
    const ImageVersion version = ReadImageVersion(c.image, c.load, c.area);
    EXPECT_EQ(version.reach, ImageVersionReach::kRead) << c.name;
    EXPECT_EQ(version.text, c.text) << c.name;
  }
}

// Every case here returns no text. kAnchorOutside names no link and address 0. For example, 0x123
// bytes reach 0x10122, but the anchor word at 0x10120 needs 0x10123 too. A picker image of 0x400
// bytes at 0x4000 ends at 0x4400, below the anchor. Otherwise the link that leaves the image is
// named with the address it points to.
TEST(ImageVersion, SaysWhereTheChainStartsOutsideTheImageOrLeadsOutOfIt) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> image;
    std::uint32_t load;
    CodeArea area;
    ImageVersionReach reach;
    std::string link;
    std::uint32_t address;
  } cases[] = {
      {"an empty image",
       {},
       0x10000,
       CODE_AREA_APPLICATION,
       ImageVersionReach::kAnchorOutside,
       "",
       0},
      {"a picker image that ends below the anchor", std::vector<std::uint8_t>(0x400, 0x5A), 0x4000,
       CODE_AREA_APPLICATION, ImageVersionReach::kAnchorOutside, "", 0},
      {"a main image loaded at 0", ApplicationImage('M', "5.03.0012"), 0, CODE_AREA_APPLICATION,
       ImageVersionReach::kAnchorOutside, "", 0},
      {"the anchor's last byte past the end", std::vector<std::uint8_t>(0x123, 0), 0x10000,
       CODE_AREA_APPLICATION, ImageVersionReach::kAnchorOutside, "", 0},
      {"a boot image as main", BootImage("1.00.0004"), 0x10000, CODE_AREA_APPLICATION,
       ImageVersionReach::kLeavesImage, "descriptor", 0x140},
      {"a main image as boot code", ApplicationImage('M', "5.03.0012"), 0, CODE_AREA_BOOT,
       ImageVersionReach::kLeavesImage, "descriptor", 0x10140},
      {"a descriptor below the image", Chained(0x4000, 0, 0), 0x10000, CODE_AREA_APPLICATION,
       ImageVersionReach::kLeavesImage, "descriptor", 0x4000},
      {"a descriptor at the top of memory", Chained(0xFFFFFFFE, 0, 0), 0x10000,
       CODE_AREA_APPLICATION, ImageVersionReach::kLeavesImage, "descriptor", 0xFFFFFFFE},
      {"a version record past the end", Chained(0x10140, 0x101F8, 0), 0x10000,
       CODE_AREA_APPLICATION, ImageVersionReach::kLeavesImage, "version record", 0x101F8},
      {"a text whose last byte is past the end", Chained(0x10140, 0x10160, 0x101F8), 0x10000,
       CODE_AREA_APPLICATION, ImageVersionReach::kLeavesImage, "version text", 0x101F8},
      {"a text that wraps round", Chained(0x10140, 0x10160, 0xFFFFFFFC), 0x10000,
       CODE_AREA_APPLICATION, ImageVersionReach::kLeavesImage, "version text", 0xFFFFFFFC},
  };
  for (const auto& c : cases) {
    const ImageVersion version = ReadImageVersion(c.image, c.load, c.area);
    EXPECT_EQ(version.reach, c.reach) << c.name;
    EXPECT_EQ(version.link, c.link) << c.name;
    EXPECT_EQ(version.address, c.address) << c.name;
    EXPECT_EQ(version.text, "") << c.name;
  }
}

// Boot code loads at 0, main and display images at 0x10000, and every other listed kind at 0x4000.
// Streaming `kind` labels which one failed.
TEST(ImageVersion, ImagesLoadWhereTheirKindLoads) {
  EXPECT_EQ(LoadAddressOfKind(BOARD_BOOT), 0u);
  for (const BoardTypeId kind : {BOARD_MAIN, BOARD_DISPLAY})
    EXPECT_EQ(LoadAddressOfKind(kind), 0x10000u) << kind;
  for (const BoardTypeId kind :
       {BOARD_PICKER, BOARD_DRIVE_SLED, BOARD_TOWER, BOARD_RACK, BOARD_WEBFOOT})
    EXPECT_EQ(LoadAddressOfKind(kind), 0x4000u) << kind;
}

}  // namespace
}  // namespace dl::test
