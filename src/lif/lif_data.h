// What a download takes out of a LIF file: an entry's data and the identity record's values.
// The file states offsets and lengths that we do not take on trust: a header cut short, a
// directory or an entry's data that reaches beyond the bytes read, or an identity record of more
// than 255 values makes the file unusable, and the check says what is wrong in a message that a
// download pass prints as it is before it refuses the file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "lif/lif_image.h"

namespace dl {

enum class LifCheckStatus {
  kOk,
  kShortHeader,           // fewer than 32 bytes
  kDirectoryOutsideFile,  // directory reaches past the end
  kDataOutsideFile,       // an entry's data reaches past the end
  kIdentityTooLong,       // more than 255 identity values
};

// At most this many values fit an identity record (they are counted with 8 bits).
inline constexpr std::size_t LIF_IDENTITY_MAX_VALUES = 255;

// The outcome of a check: kOk with an empty message, or a status with the complete console
// message ("Error: ...\n") that names what is wrong.
struct LifCheck {
  LifCheckStatus status = LifCheckStatus::kOk;
  std::string message;
};

// Checks the header against the bytes read: the whole 32-byte header must be there, and the
// directory, counted by its length (whole entries), must lie within the image.
[[nodiscard]] LifCheck CheckLifHeader(LifImage image, const LifHeader& header);

// The entry's data: `length` bytes at directoryOffset + the entry's offset in the image. When
// they do not lie within the image, `data` is left empty and the check says so.
[[nodiscard]] LifCheck GetEntryData(LifImage image, const LifHeader& header,
                                    const LifDirectoryEntry& entry,
                                    std::span<const std::uint8_t>& data);

// The values an identity record holds: half its length of them, big-endian, a trailing odd byte
// ignored. Takes the record's bytes whatever their number.
std::vector<std::uint16_t> DecodeIdentityValues(std::span<const std::uint8_t> record);

// The identity values of an identity entry: its data checked as GetEntryData does, and no more
// than 255 values. `values` is left empty on failure.
[[nodiscard]] LifCheck GetIdentityValues(LifImage image, const LifHeader& header,
                                         const LifDirectoryEntry& entry,
                                         std::vector<std::uint16_t>& values);

}  // namespace dl
