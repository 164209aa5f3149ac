/*
 * Lays out and reads the address chain for one code image. PlacesBehind picks default places.
 * ChainPieces turns places, version and personality into byte pieces for writing into an image.
 * FollowChain walks a board's memory from the anchor, reading each address before using it to find
 * the next link, so it reports whatever the memory holds. VersionForDisplay renders the 9 version
 * bytes read.
 */
#include "pointer_chain.h"

#include <cstdio>

namespace dl::sim {

namespace {

std::vector<std::uint8_t> LittleEndian(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

}  // namespace

ChainPlaces PlacesBehind(std::uint32_t anchor) {
  // The braced values follow ChainPlaces' field order, so personality gets anchor + 0x80 and
  // version anchor + 0x60; for anchor 0x120 that is D 0x140, R 0x160, V 0x180, P 0x1A0, and the
  // chain ends at 0x1A2.
  return {anchor + 0x20, anchor + 0x40, anchor + 0x80, anchor + 0x60};
}

std::vector<MemoryPiece> ChainPieces(std::uint32_t anchor, const ChainPlaces& places,
                                     std::string_view version, std::uint16_t personality) {
  // Zero-filled, so a shorter version is NUL-padded and a longer one is cut at 9 bytes.
  std::vector<std::uint8_t> text(kVersionLength, 0);
  for (std::size_t i = 0; i < version.size() && i < kVersionLength; ++i)
    text[i] = static_cast<std::uint8_t>(version[i]);
  return {
      {anchor, LittleEndian(places.descriptor)},
      {places.descriptor, LittleEndian(places.record)},
      {places.descriptor + 4, LittleEndian(places.personality)},
      {places.record + 8, LittleEndian(places.version)},
      {places.version, text},
      {places.personality,
       {static_cast<std::uint8_t>(personality >> 8), static_cast<std::uint8_t>(personality)}},
  };
}

ChainReading FollowChain(const BoardMemory& memory, Area area) {
  ChainReading reading;
  reading.places.descriptor = memory.ReadWord(AnchorOf(area));
  reading.places.record = memory.ReadWord(reading.places.descriptor);
  reading.places.personality = memory.ReadWord(reading.places.descriptor + 4);
  reading.places.version = memory.ReadWord(reading.places.record + 8);
  // High byte first, unlike the little-endian addresses: bytes 0xF1 0xFF read as 0xF1FF.
  reading.personality = static_cast<std::uint16_t>(memory.Read(reading.places.personality) << 8 |
                                                   memory.Read(reading.places.personality + 1));
  for (std::size_t i = 0; i < kVersionLength; ++i)
    reading.version[i] = memory.Read(reading.places.version + static_cast<std::uint32_t>(i));
  return reading;
}

std::string VersionForDisplay(const std::array<std::uint8_t, kVersionLength>& version) {
  std::string text;
  for (const std::uint8_t b : version) {
    // Backslash and quote are escaped as well, so the text stays unambiguous inside quotes; a NUL
    // pad byte shows as \x00.
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      text += static_cast<char>(b);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
      text += escaped;
    }
  }
  return text;
}

}  // namespace dl::sim
