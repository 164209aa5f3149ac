// What a download pass makes of the file a request uses before anything goes on the line: the
// image for the board, where it loads and which revision it carries, or why it must not go into
// this library. Nothing here touches the line, so every check can be tried on file bytes alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lif/board_types.h"
#include "lif/library_kind.h"
#include "lif/lif_image.h"

namespace dl {

// How an application download treats the board's personality.
enum class PersonalityMode {
  PERSONALITY_VERIFY = 0,  // LIF image: the LIF must be made for this library
  PERSONALITY_KEEP = 1,    // own image file: the board keeps its personality
  PERSONALITY_NEW = 2,     // the run gives the board a new personality
};

// The personality an application download works with: the mode, and the new value in
// PERSONALITY_NEW, else the library's identity (matched against the LIF in PERSONALITY_VERIFY).
struct PersonalityChoice {
  PersonalityMode mode = PersonalityMode::PERSONALITY_VERIFY;
  std::uint16_t value = 0;

  // The personality the board is given, if any.
  std::optional<std::uint16_t> NewValue() const {
    if (mode != PersonalityMode::PERSONALITY_NEW) return std::nullopt;
    return value;
  }
};

// The file a request uses: the run's LIF file, or an image file of the board's own.
struct RequestFile {
  std::span<const std::uint8_t> bytes;
  bool own = false;
};

// Whether the LIF's identity record is checked against the library (the run's personality check).
enum class IdentityCheck { kOn, kOff };

// An own image file is read with one byte more than this, so that a longer file is refused
// instead of cut.
inline constexpr std::size_t kOwnImageMaxBytes = LIF_IMAGE_MAX_BYTES;

// Where own application images load: the main and display boards at 0x10000, the others at
// 0x4000. Own boot images load at 0.
std::uint32_t OwnApplicationLoadAddress(BoardTypeId type);

// Why the checks refused a file, as data: a program that reports what a download would do (the
// survey) takes the reason and its sentence from here, never from the printed lines.
enum class ImageRefusal {
  kNone,
  kOwnImageTooLong,        // an own image file longer than kOwnImageMaxBytes
  kOwnImageEmpty,          // an own image file with nothing in it
  kUnknownLibraryType,     // not a LIF made for this kind of library
  kLifDamaged,             // a header or directory that claims more than the file holds
  kIdentityRecordMissing,  // the identity check is on and the LIF has no identity record
  kIdentityRecordDamaged,  // the identity record claims more than the file holds
  kBadgingMismatch,        // the library's identity (kLibraryIdentity) is not in the record
  kOtherLibrary,           // the identity to match is another library's, and not in the record
  kEntryDamaged,           // the board's entry claims data beyond the end of the file
  kEntryEmpty,             // the board's entry holds no data
  kScsiImage,              // the board's image is older than the libraries of this kind
  kNoBootCode,             // the LIF holds no boot code
};

// Why a pass's checks stopped it: nothing goes on the line.
enum class PassStop {
  kRefused,   // the file must not go into this library
  kNotInLif,  // the LIF has no image for this board type
};

// The outcome of a pass's checks.
struct PassImage {
  std::optional<PassStop> stop = PassStop::kRefused;  // none: go on and download `image`
  std::string output;  // what the checks print, in order, whatever the outcome
  std::span<const std::uint8_t> image;
  std::uint32_t loadAddress = 0;
  std::string revision;  // "5.03.0012"; empty for an own file or boot code
  // When refused: why, and the sentence that says so, the last line of `output`.
  ImageRefusal refusal = ImageRefusal::kNone;
  std::string refusalSentence;

  bool Ready() const { return !stop; }
};

// The application pass's checks: for a LIF file the library type and a directory that lies
// within the file, the identity record and (in PERSONALITY_VERIFY) its match with the
// personality's value, the board's entry, its data (within the file, and not empty) and its major
// revision.
PassImage CheckApplicationImage(BoardTypeId type, const RequestFile& file,
                                PersonalityChoice personality, IdentityCheck identityCheck);

// The boot pass's checks: for a LIF file the library type, the directory and the boot entry.
PassImage CheckBootImage(const RequestFile& file);

// The application pass's checks that concern a LIF file as a whole, as they stand for a LIF image
// matched against the library (PERSONALITY_VERIFY, identity check on): the library type, the
// identity record and its match with `identity`. Ready when the LIF fits this library; otherwise
// refused, and `output` says why, in the pass's words. No image is taken.
PassImage CheckLifFitsLibrary(std::span<const std::uint8_t> file, std::uint16_t identity);

}  // namespace dl
