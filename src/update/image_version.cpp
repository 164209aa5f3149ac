#include "update/image_version.h"

#include <optional>

#include "monitor/board_identity.h"
#include "update/image_checks.h"

namespace dl {

namespace {

// Where the chain's links lie relative to the address before them, as GetVersionAddress reads
// them: the anchor holds the descriptor's address, the descriptor the version record's, the
// record 8 bytes on the version text's.
constexpr std::uint32_t kRecordInDescriptor = 0;
constexpr std::uint32_t kTextInRecord = 8;

// The image's bytes at board addresses [address, address + count), or nothing when any of them
// lies outside the image. Addresses are summed in 64 bits, so no link wraps round to the image.
std::optional<std::span<const std::uint8_t>> BytesAt(std::span<const std::uint8_t> image,
                                                     std::uint32_t loadAddress,
                                                     std::uint64_t address, std::uint64_t count) {
  if (address < loadAddress) return std::nullopt;
  const std::uint64_t offset = address - loadAddress;
  if (offset > image.size() || count > image.size() - offset) return std::nullopt;
  return image.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
}

std::uint32_t LittleEndianWord(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

std::uint32_t LoadAddressOfKind(BoardTypeId kind) {
  return kind == BOARD_BOOT ? 0 : OwnApplicationLoadAddress(kind);
}

ImageVersion ReadImageVersion(std::span<const std::uint8_t> image, std::uint32_t loadAddress,
                              CodeArea area) {
  ImageVersion version;
  const auto anchor = BytesAt(image, loadAddress, CodeAreaAnchor(area), 4);
  if (!anchor) return version;

  // Each link in turn: the address it holds must lead to the next one inside the image.
  const struct {
    std::string_view name;
    std::uint32_t offset;  // of the next link at the address this one holds
    std::uint32_t length;  // of what lies there
  } links[] = {
      {"descriptor", kRecordInDescriptor, 4},
      {"version record", kTextInRecord, 4},
      {"version text", 0, static_cast<std::uint32_t>(kVersionTextLength)},
  };
  std::span<const std::uint8_t> at = *anchor;
  for (const auto& link : links) {
    const std::uint32_t address = LittleEndianWord(at);
    const auto next =
        BytesAt(image, loadAddress, std::uint64_t{address} + link.offset, link.length);
    if (!next) {
      version.reach = ImageVersionReach::kLeavesImage;
      version.address = address;
      version.link = link.name;
      return version;
    }
    at = *next;
    version.address = address;
  }
  version.reach = ImageVersionReach::kRead;
  version.text.assign(at.begin(), at.end());
  return version;
}

}  // namespace dl
