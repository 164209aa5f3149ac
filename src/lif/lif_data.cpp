/*
 * Checks the offsets and lengths a LIF file states against the bytes actually read, and hands out
 * an entry's data and the identity record's values as bounded views. Each check returns kOk or a
 * status with a ready-to-print message. GetIdentityValues runs GetEntryData before its own count
 * check and passes on that check's failure unchanged.
 */
#include "lif/lif_data.h"

#include "console/console.h"
#include "lif/big_endian.h"

namespace dl {

namespace {

// Positions are summed in 64 bits: two 32-bit fields from the file may add up past 4 GiB.
bool LiesWithin(LifImage image, std::uint64_t start, std::uint64_t length) {
  // Testing start first keeps the subtraction from wrapping: with 1000 bytes, start 900 and length
  // 200 fail because 200 exceeds the 100 bytes left.
  return start <= image.size() && length <= image.size() - start;
}

}  // namespace

LifCheck CheckLifHeader(LifImage image, const LifHeader& header) {
  if (image.size() < LIF_HEADER_BYTES) {
    return {LifCheckStatus::kShortHeader,
            Format("Error: The LIF file is shorter than its header: %zu of %zu bytes.\n",
                   image.size(), LIF_HEADER_BYTES)};
  }
  // Only whole entries are checked, so a directory length of 100 requires 96 bytes from the
  // offset, and its last 4 bytes may lie outside the file.
  const std::uint64_t entries = header.directoryLength / LIF_ENTRY_BYTES;
  if (!LiesWithin(image, header.directoryOffset, entries * LIF_ENTRY_BYTES)) {
    return {LifCheckStatus::kDirectoryOutsideFile,
            Format("Error: The LIF directory reaches past the end of the file: %llu entries at "
                   "file offset 0x%08lx, but the file holds %zu bytes.\n",
                   static_cast<unsigned long long>(entries),
                   static_cast<unsigned long>(header.directoryOffset), image.size())};
  }
  return {};
}

LifCheck GetEntryData(LifImage image, const LifHeader& header, const LifDirectoryEntry& entry,
                      std::span<const std::uint8_t>& data) {
  data = {};
  // Entry offsets count from the directory: offset 0x100 in a directory at 0x20 is file offset
  // 0x120.
  const std::uint64_t start = std::uint64_t{header.directoryOffset} + entry.offset;
  if (!LiesWithin(image, start, entry.length)) {
    return {LifCheckStatus::kDataOutsideFile,
            Format("Error: The data of LIF entry (%s) reaches past the end of the file: %lu "
                   "bytes at file offset 0x%08llx, but the file holds %zu bytes.\n",
                   entry.name.data(), static_cast<unsigned long>(entry.length),
                   static_cast<unsigned long long>(start), image.size())};
  }
  // The narrowing cast loses nothing, because start was just shown to be no larger than the image
  // size.
  data = image.subspan(static_cast<std::size_t>(start), entry.length);
  return {};
}

std::vector<std::uint16_t> DecodeIdentityValues(std::span<const std::uint8_t> record) {
  std::vector<std::uint16_t> values;
  values.reserve(record.size() / 2);
  for (std::size_t at = 0; at + 2 <= record.size(); at += 2)
    values.push_back(ReadBigEndian16(record.subspan(at).first<2>()));
  return values;
}

LifCheck GetIdentityValues(LifImage image, const LifHeader& header, const LifDirectoryEntry& entry,
                           std::vector<std::uint16_t>& values) {
  values.clear();
  std::span<const std::uint8_t> record;
  LifCheck check = GetEntryData(image, header, entry, record);
  if (check.status != LifCheckStatus::kOk) return check;
  // A 511-byte record gives 255 values and passes; a 512-byte record gives 256 and fails.
  if (record.size() / 2 > LIF_IDENTITY_MAX_VALUES) {
    return {LifCheckStatus::kIdentityTooLong,
            Format("Error: The LIF identity record holds %zu values, more than the %zu allowed.\n",
                   record.size() / 2, LIF_IDENTITY_MAX_VALUES)};
  }
  values = DecodeIdentityValues(record);
  return check;
}

}  // namespace dl
