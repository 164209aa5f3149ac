// What a download pass makes of the file a request uses before anything goes on the line: the
// image for the board, where it loads and which revision it carries, or why it must not go into
// this library. Nothing here touches the line, so every check can be tried on file bytes alone.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "lif/board_types.h"
#include "lif/lif_image.h"

namespace dl {

// How an application download treats the board's personality.
inline constexpr int PERSONALITY_VERIFY = 0;  // LIF image: the LIF must be made for this library
inline constexpr int PERSONALITY_KEEP = 1;    // own image file: the board keeps its personality
inline constexpr int PERSONALITY_NEW = 2;     // the run gives the board a new personality

// An own image file is read with one byte more than this, so that a longer file is refused
// instead of cut.
inline constexpr std::size_t kOwnImageMaxBytes = LIF_IMAGE_MAX_BYTES;

// Where own application images load: the main and display boards at 0x10000, the others at
// 0x4000. Own boot images load at 0.
std::uint32_t OwnApplicationLoadAddress(BoardTypeId type);

// A pass's own results when its checks stop it.
inline constexpr unsigned PASS_NOTHING_TO_DO = 0;  // the LIF has no image for this board type
inline constexpr unsigned PASS_REFUSED = 1;        // the file must not go into this library

// The identity every library this program is for reports (the display board's personality): a LIF
// image matched against the library must name it in its identity record.
inline constexpr std::uint16_t kLibraryIdentity = 0xF1FF;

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

// The outcome of a pass's checks.
struct PassImage {
  bool ready = false;   // go on and download `image`
  unsigned result = 0;  // when not ready: PASS_NOTHING_TO_DO or PASS_REFUSED
  std::string output;   // what the checks print, in order, whatever the outcome
  std::span<const std::uint8_t> image;
  std::uint32_t loadAddress = 0;
  std::string revision;  // "5.03.0012"; empty for an own file or boot code
  // When refused: why, and the line of `output` that says so (without its line end).
  ImageRefusal refusal = ImageRefusal::kNone;
  std::string refusalSentence;
};

// The application pass's checks: for a LIF file the library type and a directory that lies
// within the file, the identity record and (in PERSONALITY_VERIFY) its match with `personality`,
// the board's entry, its data (within the file, and not empty) and its major revision.
PassImage CheckApplicationImage(BoardTypeId type, bool ownFile, std::span<const std::uint8_t> file,
                                int mode, std::uint16_t personality, bool identityCheck);

// The boot pass's checks: for a LIF file the library type, the directory and the boot entry.
PassImage CheckBootImage(bool ownFile, std::span<const std::uint8_t> file);

// The application pass's checks that concern a LIF file as a whole, as they stand for a LIF image
// matched against the library (PERSONALITY_VERIFY, identity check on): the library type, the
// identity record and its match with `identity`. `ready` when the LIF fits this library;
// otherwise `result` is 1 and `output` says why, in the pass's words. No image is taken.
PassImage CheckLifFitsLibrary(std::span<const std::uint8_t> file, std::uint16_t identity);

}  // namespace dl
