/*
 * Decodes a LIF image's header and directory entries from big-endian bytes into plain structs, and
 * searches the directory as a download does. DecodeLifEntry is where an entry's name becomes a
 * board kind. FindLifEntryIndex, FindLifEntry and SightOfLifEntry all decode through it, and
 * SightOfLifEntry reruns the search to tell why an entry would not be read.
 */
#include "lif/lif_image.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "lif/big_endian.h"

namespace dl {

namespace {

// Text fields end at their first NUL; the positions after it stay NUL.
template <std::size_t N>
void CopyText(std::span<const std::uint8_t, N - 1> field, std::array<char, N>& out) {
  // Clearing first leaves nothing from an earlier decode, and the last array position always stays
  // NUL because the field is one byte shorter.
  out.fill('\0');
  for (std::size_t i = 0; i < field.size() && field[i] != 0; ++i)
    out[i] = static_cast<char>(field[i]);
}

bool TextEquals(std::span<const char> text, std::string_view expected) {
  // Compares only as many characters as the expected string holds, so the array must be at least
  // that long; the callers pass 5- and 9-element arrays against 4 and 8 characters.
  return std::equal(expected.begin(), expected.end(), text.begin());
}

}  // namespace

LifLibraryType DecodeLifHeader(LifImage image, LifHeader& header) {
  header = LifHeader{};
  // A short file decodes as if padded with zeros, so every field is defined.
  std::array<std::uint8_t, LIF_HEADER_BYTES> bytes{};
  // An image of 10 bytes fills bytes 0 to 9 and leaves the rest zero.
  std::copy_n(image.begin(), std::min(image.size(), bytes.size()), bytes.begin());
  const std::span<const std::uint8_t, LIF_HEADER_BYTES> raw(bytes);

  // The magic is kept exactly as stored.
  std::copy_n(raw.begin(), 4, header.magic.begin());
  header.version = ReadBigEndian32(raw.subspan<4, 4>());
  CopyText(raw.subspan<8, 8>(), header.libraryName);
  header.directoryOffset = ReadBigEndian32(raw.subspan<16, 4>());
  header.directoryLength = ReadBigEndian32(raw.subspan<20, 4>());
  header.fileDataOffset = ReadBigEndian32(raw.subspan<24, 4>());
  header.fileDataLength = ReadBigEndian32(raw.subspan<28, 4>());

  if (!TextEquals(header.magic, "LIF ")) return LIF_LIBRARY_NONE;
  // Compared over all 8 characters: a NUL where a space belongs makes another name.
  if (TextEquals(header.libraryName, "K100    ")) return LIF_LIBRARY_100;
  if (TextEquals(header.libraryName, "K1000   ")) return LIF_LIBRARY_1000;
  return LIF_LIBRARY_NONE;
}

BoardTypeId DecodeLifEntry(std::span<const std::uint8_t, LIF_ENTRY_BYTES> bytes,
                           LifDirectoryEntry& entry) {
  entry = LifDirectoryEntry{};
  CopyText(bytes.subspan<0, 8>(), entry.name);
  entry.offset = ReadBigEndian32(bytes.subspan<8, 4>());
  entry.length = ReadBigEndian32(bytes.subspan<12, 4>());
  entry.flashAddress = ReadBigEndian32(bytes.subspan<16, 4>());
  entry.checksum = ReadBigEndian32(bytes.subspan<20, 4>());

  // A first byte of 0x35 gives major 5 and highNibble 0x30 (48), which FormatRevisionText leaves
  // out.
  entry.revision.major = static_cast<std::uint8_t>(bytes[24] & 0x0F);
  entry.revision.highNibble = static_cast<std::uint8_t>(bytes[24] & 0xF0);
  entry.revision.minor = bytes[25];
  entry.revision.build = ReadBigEndian16(bytes.subspan<26, 2>());

  entry.date.year = ReadBigEndian16(bytes.subspan<28, 2>());
  entry.date.month = bytes[30];
  entry.date.day = bytes[31];

  return BoardNameToType(std::span<const char, 8>(entry.name.data(), 8));
}

std::span<const std::uint8_t> LifDirectory(LifImage image, const LifHeader& header) {
  // An offset equal to the size also gives an empty span, so subspan never receives an offset past
  // the end.
  if (header.directoryOffset >= image.size()) return {};
  return image.subspan(header.directoryOffset);
}

std::optional<std::size_t> FindLifEntryIndex(std::span<const std::uint8_t> directory,
                                             BoardTypeId wanted) {
  // The end-of-directory test comes after the comparison, so a search for EOD itself finds it.
  for (std::size_t index = 0; index < LIF_SEARCH_ENTRIES; ++index) {
    const std::size_t start = index * LIF_ENTRY_BYTES;
    // The fourth entry (index 3) starts at byte 96 and needs 128 bytes in the directory; with
    // fewer, the search ends unfound.
    if (directory.size() < start + LIF_ENTRY_BYTES) return std::nullopt;
    LifDirectoryEntry entry;
    const BoardTypeId type =
        DecodeLifEntry(directory.subspan(start).first<LIF_ENTRY_BYTES>(), entry);
    if (type == wanted) return index;
    if (type == BOARD_EOD) return std::nullopt;
  }
  return std::nullopt;
}

BoardTypeId FindLifEntry(std::span<const std::uint8_t> directory, BoardTypeId wanted,
                         LifDirectoryEntry& entry) {
  entry = LifDirectoryEntry{};
  const std::optional<std::size_t> index = FindLifEntryIndex(directory, wanted);
  if (!index) return 0;
  // The found entry is decoded a second time, because the index search keeps no decoded entry.
  DecodeLifEntry(directory.subspan(*index * LIF_ENTRY_BYTES).first<LIF_ENTRY_BYTES>(), entry);
  return wanted;
}

LifEntrySight SightOfLifEntry(std::span<const std::uint8_t> directory, std::size_t index) {
  const std::size_t start = index * LIF_ENTRY_BYTES;
  // An index whose whole entry does not fit in the directory counts as not sought.
  if (index >= directory.size() / LIF_ENTRY_BYTES) return LifEntrySight::kNotSought;
  LifDirectoryEntry entry;
  const BoardTypeId kind = DecodeLifEntry(directory.subspan(start).first<LIF_ENTRY_BYTES>(), entry);
  if (kind == BOARD_NONE || kind == BOARD_COMMENT || kind == BOARD_EOD)
    return LifEntrySight::kNotSought;
  const std::optional<std::size_t> found = FindLifEntryIndex(directory, kind);
  if (found == index) return LifEntrySight::kSeen;
  if (found && *found < index) return LifEntrySight::kBehindFirst;
  // Not found although it lies there: a search stopped before it, at an end-of-directory entry
  // or after the twelfth.
  const std::optional<std::size_t> end = FindLifEntryIndex(directory, BOARD_EOD);
  if (end && *end < index) return LifEntrySight::kAfterEnd;
  // Here no EOD comes before the entry, and this entry and every one before it lie whole in the
  // directory, so the twelve-entry limit is what stopped the search.
  return LifEntrySight::kPastSearch;
}

std::string FormatRevisionText(const LifRevision& revision) {
  // A build above 9999 prints with more than four digits, since %04d sets only a minimum width.
  return Format("%d.%02d.%04d", revision.major, revision.minor, revision.build);
}

}  // namespace dl
