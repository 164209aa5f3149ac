/*
 * Keeps a board's bytes in 4096-byte pages that are made on first store and filled with 0xFF, so
 * reading an untouched address gives 0xFF. Preset and Write both store through Store, but only
 * Write records its range in written_. MarkWritten keeps those ranges disjoint and not touching.
 */
#include "board_memory.h"

#include <algorithm>
#include <iterator>

#include "crc32.h"

namespace dl::sim {

std::uint8_t BoardMemory::Read(std::uint32_t address) const {
  const auto page = pages_.find(address / kPageSize);
  if (page == pages_.end()) return 0xFF;
  return page->second[address % kPageSize];
}

std::uint32_t BoardMemory::ReadWord(std::uint32_t address) const {
  std::uint32_t value = 0;
  // i runs from 3 down to 0, so the byte at address + 3 ends up highest: bytes 01 02 03 04 read as
  // 0x04030201.
  for (std::uint32_t i = 4; i-- > 0;)
    value = (value << 8) | Read(address + i);
  return value;
}

void BoardMemory::Preset(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  Store(address, bytes);
}

void BoardMemory::Write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  Store(address, bytes);
  // A write that runs past the top of the address space goes on at 0, as the address bus does.
  const std::uint64_t end = std::uint64_t{address} + bytes.size() - 1;
  // For example, 4 bytes at 0xFFFFFFFE give end 0x100000001, which is marked as FFFFFFFE-FFFFFFFF
  // and 0-1. Store wraps the same way, because its uint32 address overflows.
  if (end <= 0xFFFFFFFFu) {
    MarkWritten(address, static_cast<std::uint32_t>(end));
  } else {
    MarkWritten(address, 0xFFFFFFFFu);
    MarkWritten(0, static_cast<std::uint32_t>(end - 0x100000000u));
  }
}

void BoardMemory::WriteByte(std::uint32_t address, std::uint8_t value) {
  const std::array<std::uint8_t, 1> one{value};
  Write(address, one);
}

void BoardMemory::Store(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  std::uint32_t at = address;
  for (const std::uint8_t b : bytes) {
    auto [page, fresh] = pages_.try_emplace(at / kPageSize);
    if (fresh) page->second.fill(0xFF);
    page->second[at % kPageSize] = b;
    ++at;
  }
}

void BoardMemory::MarkWritten(std::uint32_t first, std::uint32_t last) {
  // Merge with every range that overlaps or touches [first, last].
  auto it = written_.upper_bound(first);
  // The range that starts before first may still reach or touch it. For example, with [0,9] and
  // [20,29] held, marking [10,19] merges all three into [0,29].
  if (it != written_.begin()) {
    auto before = std::prev(it);
    if (before->second >= first || before->second + 1 == first) it = before;
  }
  while (it != written_.end() && (it->first <= last || it->first == last + 1)) {
    if (it->first < first) first = it->first;
    if (it->second > last) last = it->second;
    it = written_.erase(it);
  }
  written_[first] = last;
}

std::vector<std::uint8_t> BoardMemory::Bytes(AddressRange range) const {
  std::vector<std::uint8_t> bytes;
  std::uint32_t at = range.first;
  // Stopping on equality, rather than testing at <= last, lets a range that ends at 0xFFFFFFFF, or
  // wraps past it, finish without overflowing.
  for (;;) {
    bytes.push_back(Read(at));
    if (at == range.last) return bytes;
    ++at;
  }
}

std::vector<AddressRange> BoardMemory::WrittenRanges() const {
  std::vector<AddressRange> ranges;
  for (const auto& [first, last] : written_)
    ranges.push_back({first, last});
  return ranges;
}

std::uint32_t BoardMemory::ContentCrc32() const {
  std::vector<std::uint8_t> held;
  for (const auto& [number, page] : pages_) {
    // A page that holds only 0xFF is left out, so it hashes the same as a page that was never
    // made.
    if (std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; })) continue;
    for (int shift = 0; shift < 32; shift += 8)
      held.push_back(static_cast<std::uint8_t>(number >> shift));
    held.insert(held.end(), page.begin(), page.end());
  }
  return Crc32(held);
}

}  // namespace dl::sim
