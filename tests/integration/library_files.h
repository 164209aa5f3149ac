// Files the end-to-end runs hand to download, and what a board's memory must hold after it took
// one of their images, in the words of libsim's report.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "board_image.h"
#include "crc32.h"
#include "pointer_chain.h"
#include "support/library_images.h"
#include "support/process.h"

namespace dl::test {

inline std::string AsText(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline std::string Hex8(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// An application image of `size` bytes for a board of this letter, loaded where an own image file
// of that board goes; its chain reports `version` and the personality 0xFFFF.
inline std::vector<std::uint8_t> SizedImage(char letter, std::uint32_t size,
                                            const std::string& version, std::uint32_t seed) {
  sim::ImageLayout layout;
  layout.loadAddress = letter == 'M' || letter == 'D' ? 0x10000 : 0x4000;
  layout.size = size;
  layout.version = version;
  layout.seed = seed;
  return sim::BuildBoardImage(layout).value();
}

// The bytes a board holds from `load` on once it took `image` and then had `personality` written
// over the image's own (the personality lies inside every application image).
inline std::vector<std::uint8_t> ImageAsWritten(std::vector<std::uint8_t> image, std::uint32_t load,
                                                std::uint16_t personality) {
  const std::uint32_t at = sim::PlacesBehind(0x10120).personality - load;
  image.at(at) = static_cast<std::uint8_t>(personality >> 8);
  image.at(at + 1) = static_cast<std::uint8_t>(personality & 0xFF);
  return image;
}

// libsim's report lines for a board whose written memory is exactly `bytes` from `load` on.
inline std::string WrittenLines(const std::string& board, std::uint32_t load,
                                std::span<const std::uint8_t> bytes) {
  const std::string range =
      Hex8(load) + "-" + Hex8(load + static_cast<std::uint32_t>(bytes.size()) - 1);
  return "board " + board + " written " + range + "\nboard " + board + " range " + range +
         " length " + std::to_string(bytes.size()) + " crc32 " + Hex8(sim::Crc32(bytes)) + "\n";
}

// The sum a send-checksum reply carries for `count` image bytes from `offset` on.
inline std::uint32_t SumOf(std::span<const std::uint8_t> image, std::uint32_t offset,
                           std::uint32_t count) {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    sum += image[offset + i];
  return sum;
}

}  // namespace dl::test
