// Builds LIF file bytes from a description: for liftool, and for tests, the simulated library and
// the demo, which make their LIF files in memory instead of keeping binary files around.
//
// By default the layout is the usual one: the header, the directory right after it, then the
// entries' data one after another in directory order, and an "EOD     " entry at the end of the
// directory. A description can also ask for files no preparer would make on purpose (raw names,
// stored offsets and lengths that do not match the data, header fields that lie, entries after
// the end-of-directory entry), so that tests can build every malformed file they need.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lif/board_types.h"
#include "lif/lif_image.h"

namespace dl::lif {

struct EntryDescription {
  // The stored name: its bytes as they are (NULs included), spaces added up to 8.
  std::string name;
  // Written to the data area; the stored offset and length point at it unless overridden below.
  std::vector<std::uint8_t> data;
  std::uint32_t flashAddress = 0;
  // Stored as given; without one, the 32-bit sum of the data bytes.
  std::optional<std::uint32_t> checksum;
  // major 0..15 and highNibble in place (0, 16, ... 240) share the first revision byte.
  LifRevision revision;
  LifDate date;
  // Stored instead of where the data went and how long it is.
  std::optional<std::uint32_t> offset;
  std::optional<std::uint32_t> length;
};

struct LifDescription {
  std::string magic = "LIF ";  // bytes as they are, spaces added up to 4
  std::uint32_t version = 0;
  std::string libraryName = "K100";       // bytes as they are, spaces added up to 8
  std::vector<EntryDescription> entries;  // in directory order
  bool appendEod = true;                  // add an "EOD     " entry after `entries`
  // Zero bytes between the header and the directory.
  std::uint32_t directoryGap = 0;
  // Stored instead of the layout's own values.
  std::optional<std::uint32_t> directoryOffset;
  std::optional<std::uint32_t> directoryLength;
  std::optional<std::uint32_t> fileDataOffset;
  std::optional<std::uint32_t> fileDataLength;
};

// An entry of a catalogue kind (its 8-character name) holding `data`.
EntryDescription Entry(BoardTypeId kind, std::vector<std::uint8_t> data = {});

// The data of an identity record: each value as 16 bits, big-endian.
std::vector<std::uint8_t> IdentityRecord(std::span<const std::uint16_t> values);

// The checksum stored when none is given: the sum of the bytes, modulo 2^32.
std::uint32_t SumOfBytes(std::span<const std::uint8_t> bytes);

// What in the description cannot be written as given (a text longer than its field, a revision
// part out of range, a file of 4 GiB or more), as a message without line end; empty when the
// description is fine. BuildLif cuts such fields to their width and keeps the low bits.
std::string CheckLifDescription(const LifDescription& description);

// The file's bytes.
std::vector<std::uint8_t> BuildLif(const LifDescription& description);

}  // namespace dl::lif
