// What a board will report as its version once it runs an image, read from the image before it
// goes in. A board finds its version text through the chain of addresses that starts at its code
// area's anchor (GetVersionAddress follows it over the line): when the image holds the whole chain
// where it loads, the text the board will report can be read from the image itself.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lif/board_types.h"
#include "monitor/code_area.h"

namespace dl {

// Where images of a kind load: boot code at 0, application code where a board of that kind
// takes an own image file (OwnApplicationLoadAddress).
std::uint32_t LoadAddressOfKind(BoardTypeId kind);

enum class ImageVersionReach {
  kRead,           // the chain and the text lie inside the image
  kAnchorOutside,  // the image does not hold the anchor: what the board reports is not in it
  kLeavesImage,    // the chain starts inside the image, but one of its links points outside it
};

struct ImageVersion {
  ImageVersionReach reach = ImageVersionReach::kAnchorOutside;
  // kRead: where the text lies; kLeavesImage: the address the link holds.
  std::uint32_t address = 0;
  // kLeavesImage: which link points outside ("descriptor", "version record", "version text").
  std::string_view link;
  // kRead: the 9 bytes as stored, NULs included.
  std::string text;
};

// Follows the chain of `area` in `image` as loaded at `loadAddress`: anchor, descriptor, version
// record, version text, each link a 32-bit little-endian address. Never reads outside `image`.
ImageVersion ReadImageVersion(std::span<const std::uint8_t> image, std::uint32_t loadAddress,
                              CodeArea area);

}  // namespace dl
