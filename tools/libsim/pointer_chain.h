// The chain of addresses a board keeps for each code image: the anchor (0x10120 for application
// code, 0x120 for boot code) holds the address D of a descriptor; D holds the address R of the
// version record and D + 4 the address P of the personality; R + 8 holds the address V of the
// 9-byte version text. Addresses are 32-bit little-endian; the personality is 16-bit, high byte
// first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board_id.h"
#include "board_memory.h"

namespace dl::sim {

inline constexpr std::size_t kVersionLength = 9;

// Where the chain's parts lie.
struct ChainPlaces {
  std::uint32_t descriptor = 0;   // D
  std::uint32_t record = 0;       // R
  std::uint32_t personality = 0;  // P
  std::uint32_t version = 0;      // V
};

// The places a board uses when the chain sits right behind its anchor (as the factory lays it out
// and as BuildBoardImage does): D, R, V and P at anchor + 0x20, + 0x40, + 0x60 and + 0x80.
ChainPlaces PlacesBehind(std::uint32_t anchor);
// How far past the anchor that layout reaches (the last byte used is anchor + this - 1).
inline constexpr std::uint32_t kChainSpan = 0x82;

// A piece of memory content: bytes at an address.
struct MemoryPiece {
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
};

// The pieces that make up a chain from `anchor` over `places` to the version text (cut or padded
// with NULs to 9 bytes) and the personality.
std::vector<MemoryPiece> ChainPieces(std::uint32_t anchor, const ChainPlaces& places,
                                     std::string_view version, std::uint16_t personality);

// What a board's memory says when the chain is followed, as the host would follow it.
struct ChainReading {
  ChainPlaces places;
  std::uint16_t personality = 0;
  std::array<std::uint8_t, kVersionLength> version{};
};
ChainReading FollowChain(const BoardMemory& memory, Area area);

// The 9 version bytes as text for people: printable characters as they are, others as \xNN.
std::string VersionForDisplay(const std::array<std::uint8_t, kVersionLength>& version);

}  // namespace dl::sim
