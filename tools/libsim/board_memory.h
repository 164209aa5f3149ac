// One board's memory: sparse, 32-bit addresses, 0xFF wherever nothing was ever written (erased
// flash). It keeps apart what the library held at reset and what the host wrote since, so that a
// test can see exactly which ranges reached the board.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace dl::sim {

// A range of addresses, `first` to `last` inclusive.
struct AddressRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

class BoardMemory {
 public:
  std::uint8_t Read(std::uint32_t address) const;
  // The little-endian 32-bit value at address to address + 3.
  std::uint32_t ReadWord(std::uint32_t address) const;

  // What the library held when it left the factory; not counted as written by the host.
  void Preset(std::uint32_t address, std::span<const std::uint8_t> bytes);
  // Bytes the host wrote (a memory write command or a download). Addresses wrap at 2^32.
  void Write(std::uint32_t address, std::span<const std::uint8_t> bytes);
  void WriteByte(std::uint32_t address, std::uint8_t value);

  // Every range the host wrote, merged and in address order.
  std::vector<AddressRange> WrittenRanges() const;
  // The bytes of `range` (first to last inclusive; a range that wraps past 2^32 goes on at 0).
  std::vector<std::uint8_t> Bytes(AddressRange range) const;
  // The CRC-32 of everything the board holds: each 4096-byte page that holds a byte other than
  // 0xFF, its page number (32 bits, little-endian) in front, in address order. Memories that hold
  // the same bytes give the same value, however they came to hold them.
  std::uint32_t ContentCrc32() const;

 private:
  static constexpr std::uint32_t kPageSize = 4096;
  using Page = std::array<std::uint8_t, kPageSize>;

  void Store(std::uint32_t address, std::span<const std::uint8_t> bytes);
  void MarkWritten(std::uint32_t first, std::uint32_t last);

  std::map<std::uint32_t, Page> pages_;             // by page number
  std::map<std::uint32_t, std::uint32_t> written_;  // first -> last, disjoint and not touching
};

}  // namespace dl::sim
