// A LIF file in memory: the header that names the library type, the directory of 32-byte entries
// and the entries' data. Decoding follows the file's own rules (big-endian fields, names up to the
// first NUL, the revision's high nibble kept in place, a search of at most twelve entries that
// stops at "EOD     "), but nothing here ever reads outside the bytes that were read from the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lif/board_types.h"

namespace dl {

// The bytes read from a LIF file, with their count. It views the run's buffer; it owns nothing.
using LifImage = std::span<const std::uint8_t>;

// A file is read whole, but never more than this many bytes of it.
inline constexpr std::size_t LIF_IMAGE_MAX_BYTES = 1500000;

inline constexpr std::size_t LIF_HEADER_BYTES = 32;
inline constexpr std::size_t LIF_ENTRY_BYTES = 32;
// A directory search looks at no more entries than this.
inline constexpr std::size_t LIF_SEARCH_ENTRIES = 12;

// The library type a header names.
using LifLibraryType = int;
inline constexpr LifLibraryType LIF_LIBRARY_NONE = 0;  // not a LIF, or another library name
inline constexpr LifLibraryType LIF_LIBRARY_100 = 1;   // "K100    "
inline constexpr LifLibraryType LIF_LIBRARY_1000 = 2;  // "K1000   "

struct LifHeader {
  std::array<char, 5> magic{};  // the 4 bytes as stored, then a NUL
  std::uint32_t version = 0;
  std::array<char, 9> libraryName{};  // up to the first NUL of the 8 stored bytes, NUL-filled
  std::uint32_t directoryOffset = 0;  // from the start of the file
  std::uint32_t directoryLength = 0;  // in bytes; a 32nd of it, rounded down, is the entry count
  std::uint32_t fileDataOffset = 0;
  std::uint32_t fileDataLength = 0;
};

struct LifRevision {
  std::uint8_t major = 0;  // low nibble of the first byte
  std::uint8_t minor = 0;
  std::uint16_t build = 0;
  std::uint8_t highNibble = 0;  // the first byte with its low nibble cleared: 0, 16, ... 240
};

struct LifDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
};

struct LifDirectoryEntry {
  std::array<char, 9> name{};  // up to the first NUL of the 8 stored bytes, NUL-filled
  std::uint32_t offset = 0;    // of the data, from the start of the directory
  std::uint32_t length = 0;    // of the data, in bytes
  std::uint32_t flashAddress = 0;
  std::uint32_t checksum = 0;  // as recorded; only ever shown
  LifRevision revision;
  LifDate date;
};

// Decodes the header from the first 32 bytes and returns the library type. The output is cleared
// first and always filled; bytes that a shorter image lacks decode as zero (CheckLifHeader tells
// that such a file is unusable).
LifLibraryType DecodeLifHeader(LifImage image, LifHeader& header);

// Decodes one directory entry and returns its kind (BoardNameToType of its name; BOARD_NONE for a
// name no catalogue row has). The output is cleared first and always filled.
BoardTypeId DecodeLifEntry(std::span<const std::uint8_t, LIF_ENTRY_BYTES> bytes,
                           LifDirectoryEntry& entry);

// The bytes from the header's directory offset to the end of the image: where a directory search
// starts. Empty when the offset lies at or past the end.
std::span<const std::uint8_t> LifDirectory(LifImage image, const LifHeader& header);

// Searches the directory that starts at the first byte of `directory` for an entry of kind
// `wanted`. Returns `wanted` with the entry decoded into `entry` when found, BOARD_NONE when not.
// The search stops at the first entry of that kind, after the first "EOD     " entry, after the
// twelfth entry, and where the next entry would no longer lie whole within `directory`; it does
// not consult the header's directory length.
BoardTypeId FindLifEntry(std::span<const std::uint8_t> directory, BoardTypeId wanted,
                         LifDirectoryEntry& entry);

// The same search, giving the position (0 for the first entry) of the entry it finds.
std::optional<std::size_t> FindLifEntryIndex(std::span<const std::uint8_t> directory,
                                             BoardTypeId wanted);

// Whether a download ever reads the entry at `index` of the directory that starts at the first
// byte of `directory`, and if not, why.
enum class LifEntrySight {
  kSeen,         // a search for its kind finds this entry
  kNotSought,    // no download looks for entries of its kind (comment, EOD, a name of no kind)
  kPastSearch,   // it lies past the twelfth entry, where every search has stopped
  kAfterEnd,     // an "EOD     " entry before it ends every search first
  kBehindFirst,  // an earlier entry of the same kind is found instead
};
LifEntrySight SightOfLifEntry(std::span<const std::uint8_t> directory, std::size_t index);

// The revision as the boards report their version: "%d.%02d.%04d" of major, minor and build
// (5.03.0012). The high nibble plays no part.
std::string FormatRevisionText(const LifRevision& revision);

}  // namespace dl
