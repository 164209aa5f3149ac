/*
 * Serializes a LifDescription into LIF bytes: numbers big-endian, text fields padded with spaces
 * to fixed widths. BuildLif lays out the header, a run of zero bytes, the directory (with an
 * end-of-directory entry appended when asked) and then each entry's data in directory order. Every
 * stored offset, length and checksum is the layout's own value unless the description overrides
 * it. CheckLifDescription is meant to run first, since BuildLif itself cuts long texts and masks
 * revision parts without a word.
 */
#include "lif_writer.h"

#include <algorithm>

#include "console/console.h"

namespace dl::lif {

namespace {

// Writes exactly `width` bytes, the text's first bytes and then spaces: "K100" in width 8 becomes
// "K100    ", and a longer text is cut at the width.
void PutText(std::vector<std::uint8_t>& out, std::string_view text, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i)
    out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
}

// High byte first: 0x1234 goes out as 0x12, 0x34.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

// High half first, so 0x00010200 goes out as 00 01 02 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  Put16(out, static_cast<std::uint16_t>(value >> 16));
  Put16(out, static_cast<std::uint16_t>(value));
}

EntryDescription EndOfDirectory() {
  return Entry(BOARD_EOD);
}

// The entries as they go into the directory, the end-of-directory entry included.
std::vector<EntryDescription> DirectoryOf(const LifDescription& description) {
  // A copy, so the end-of-directory entry is added without changing the description.
  std::vector<EntryDescription> entries = description.entries;
  if (description.appendEod) entries.push_back(EndOfDirectory());
  return entries;
}

}  // namespace

// Only name and data are set; the flash address stays 0 and the revision and date keep their
// defaults until the caller sets them.
EntryDescription Entry(BoardTypeId kind, std::vector<std::uint8_t> data) {
  EntryDescription entry;
  entry.name = std::string(GetBoardName(kind));
  entry.data = std::move(data);
  return entry;
}

std::vector<std::uint8_t> IdentityRecord(std::span<const std::uint16_t> values) {
  std::vector<std::uint8_t> record;
  for (const std::uint16_t value : values)
    Put16(record, value);
  return record;
}

// Unsigned addition wraps, so the sum is taken modulo 2^32.
std::uint32_t SumOfBytes(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (const std::uint8_t byte : bytes)
    sum += byte;
  return sum;
}

std::string CheckLifDescription(const LifDescription& description) {
  if (description.magic.size() > 4)
    return Format("magic (%s) is longer than 4 bytes", description.magic.c_str());
  if (description.libraryName.size() > 8) {
    return Format("library name (%s) is longer than 8 characters", description.libraryName.c_str());
  }
  // Counted in 64 bits, so adding up large entries cannot wrap before the comparison with
  // UINT32_MAX below.
  std::uint64_t size = LIF_HEADER_BYTES + std::uint64_t{description.directoryGap};
  for (const EntryDescription& entry : DirectoryOf(description)) {
    // Cut at the first NUL, so a message shows only the part of a raw name before it.
    const std::string name(entry.name.c_str());
    if (entry.name.size() > 8)
      return Format("entry name (%s) is longer than 8 characters", name.c_str());
    if (entry.revision.major > 15) {
      return Format("entry (%s): major revision %u is above 15", name.c_str(),
                    unsigned{entry.revision.major});
    }
    // The high nibble shares its byte with the major revision, so its low four bits must be clear:
    // 16 passes, 17 is refused.
    if ((entry.revision.highNibble & 0x0F) != 0) {
      return Format("entry (%s): high nibble %u is not one of 0, 16, 32 ... 240", name.c_str(),
                    unsigned{entry.revision.highNibble});
    }
    // Counts the end-of-directory entry too, because DirectoryOf includes it.
    size += LIF_ENTRY_BYTES + entry.data.size();
  }
  if (size > UINT32_MAX) return "the file would reach 4 GiB, past what its offsets can address";
  return {};
}

std::vector<std::uint8_t> BuildLif(const LifDescription& description) {
  const std::vector<EntryDescription> entries = DirectoryOf(description);
  // These 32-bit sums assume CheckLifDescription has bounded the total size; otherwise they wrap.
  const std::uint32_t directoryOffset =
      static_cast<std::uint32_t>(LIF_HEADER_BYTES) + description.directoryGap;
  const auto directoryLength = static_cast<std::uint32_t>(entries.size() * LIF_ENTRY_BYTES);
  const std::uint32_t dataOffset = directoryOffset + directoryLength;
  std::uint32_t dataLength = 0;
  for (const EntryDescription& entry : entries)
    dataLength += static_cast<std::uint32_t>(entry.data.size());

  std::vector<std::uint8_t> out;
  out.reserve(std::size_t{dataOffset} + dataLength);
  PutText(out, description.magic, 4);
  Put32(out, description.version);
  PutText(out, description.libraryName, 8);
  // An override changes only the stored value; the directory is still written at the layout's own
  // offset.
  Put32(out, description.directoryOffset.value_or(directoryOffset));
  Put32(out, description.directoryLength.value_or(directoryLength));
  Put32(out, description.fileDataOffset.value_or(dataOffset));
  Put32(out, description.fileDataLength.value_or(dataLength));
  // Fills with zeros from the end of the written header fields up to the directory start, which
  // gives the gap of directoryGap bytes.
  out.resize(directoryOffset, 0);

  // Entry offsets count from the directory start; each entry's data follows the previous one's.
  std::uint32_t at = directoryLength;
  for (const EntryDescription& entry : entries) {
    const auto length = static_cast<std::uint32_t>(entry.data.size());
    PutText(out, entry.name, 8);
    // Entries of 10 and 6 bytes get the offsets directoryLength and directoryLength + 10.
    Put32(out, entry.offset.value_or(at));
    Put32(out, entry.length.value_or(length));
    Put32(out, entry.flashAddress);
    // The default checksum is summed over the data actually written, even when the stored length
    // is overridden.
    Put32(out, entry.checksum.value_or(SumOfBytes(entry.data)));
    // Major 5 with high nibble 16 gives the byte 0x15.
    out.push_back(static_cast<std::uint8_t>((entry.revision.major & 0x0F) |
                                            (entry.revision.highNibble & 0xF0)));
    out.push_back(entry.revision.minor);
    Put16(out, entry.revision.build);
    Put16(out, entry.date.year);
    out.push_back(entry.date.month);
    out.push_back(entry.date.day);
    // Advances by the real data length, not an overridden length, so later default offsets still
    // point at where their data lands.
    at += length;
  }
  // All the data follows the last directory record, in the same order as the records.
  for (const EntryDescription& entry : entries)
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  return out;
}

}  // namespace dl::lif
