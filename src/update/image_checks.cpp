/*
 * Turns the file a request uses into a PassImage for one pass. An own image file only has to fit
 * and hold something. A LIF file is checked for its library type and a whole header and directory,
 * then (application pass, identity check on) its identity record, then the board's entry, its data
 * and, for applications, its major revision. Each helper either replaces the PassImage with a
 * refusal and returns false, or leaves it for the next check. Lines the checks print gather in
 * `output` and stay ahead of a refusal's own line; a PassImage starts refused, so only paths that
 * clear `stop` are ready.
 */
#include "update/image_checks.h"

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "lif/library_kind.h"
#include "lif/lif_data.h"

namespace dl {

namespace {

// The lowest major revision made for libraries of this kind; older images are for another.
constexpr std::uint8_t kFirstMajorRevision = 5;

// The checks' refusal: what they printed before it, then its own line.
PassImage Refused(ImageRefusal reason, std::string before, std::string line) {
  PassImage pass;
  pass.stop = PassStop::kRefused;
  pass.refusal = reason;
  pass.output = std::move(before) + line;
  // The whole line goes into `output`, but the sentence loses one trailing newline: "Unknown
  // libtype\n" gives "Unknown libtype".
  if (!line.empty() && line.back() == '\n') line.pop_back();
  pass.refusalSentence = std::move(line);
  return pass;
}

// An own image must come whole and hold something.
bool CheckOwnImage(std::span<const std::uint8_t> file, PassImage& pass) {
  // Length is tested before emptiness, so a file read to one byte past the limit is refused here
  // instead of being cut.
  if (file.size() > kOwnImageMaxBytes) {
    pass = Refused(ImageRefusal::kOwnImageTooLong, {},
                   Format("Error: The image file is longer than %zu bytes; it is not downloaded.\n",
                          kOwnImageMaxBytes));
    return false;
  }
  if (file.empty()) {
    pass = Refused(ImageRefusal::kOwnImageEmpty, {},
                   "Error: The image file is empty; there is nothing to download.\n");
    return false;
  }
  // The whole file is the image; each caller sets the load address.
  pass.image = file;
  return true;
}

// The header of a LIF made for a K100 library, whole. Fills `pass` and returns false otherwise.
bool CheckLibraryType(LifImage file, LifHeader& header, PassImage& pass) {
  // Any decoded kind other than LIF_LIBRARY_100 is refused before the header's extent is checked.
  if (DecodeLifHeader(file, header) != LIF_LIBRARY_100) {
    pass = Refused(ImageRefusal::kUnknownLibraryType, {}, "Unknown libtype\n");
    return false;
  }
  // The header must be there whole, and the directory it counts within the file: a file that
  // claims more than it holds is not the file it was made as.
  const LifCheck check = CheckLifHeader(file, header);
  if (check.status != LifCheckStatus::kOk) {
    pass = Refused(ImageRefusal::kLifDamaged, {}, check.message);
    return false;
  }
  return true;
}

// The data of the entry the pass downloads: within the file, and something to download.
bool CheckEntryData(LifImage file, const LifHeader& header, const LifDirectoryEntry& entry,
                    PassImage& pass) {
  // On success GetEntryData points `pass.image` at the entry's bytes; lines the identity check
  // printed are kept ahead of either refusal below.
  if (const LifCheck check = GetEntryData(file, header, entry, pass.image);
      check.status != LifCheckStatus::kOk) {
    pass = Refused(ImageRefusal::kEntryDamaged, pass.output, check.message);
    return false;
  }
  if (pass.image.empty()) {
    pass = Refused(ImageRefusal::kEntryEmpty, pass.output,
                   Format("Error: The LIF entry (%s) holds no data; there is nothing "
                          "to download.\n",
                          entry.name.data()));
    return false;
  }
  return true;
}

// The identity record must exist; in PERSONALITY_VERIFY it must also name the library's identity.
bool CheckIdentity(LifImage file, const LifHeader& header, PersonalityChoice personality,
                   PassImage& pass) {
  LifDirectoryEntry entry;
  // The record must exist whenever the identity check runs, in every mode; its values are read
  // only in PERSONALITY_VERIFY.
  if (FindLifEntry(LifDirectory(file, header), BOARD_IDENTITY, entry) == BOARD_NONE) {
    pass = Refused(ImageRefusal::kIdentityRecordMissing, {},
                   "Error: Identity record missing from LIF. Aborting all downloads.\n");
    return false;
  }
  if (personality.mode != PersonalityMode::PERSONALITY_VERIFY) return true;
  std::vector<std::uint16_t> values;
  if (const LifCheck check = GetIdentityValues(file, header, entry, values);
      check.status != LifCheckStatus::kOk) {
    pass = Refused(ImageRefusal::kIdentityRecordDamaged, {}, check.message);
    return false;
  }
  pass.output += "Verifying personality match between LIF and library...\n";
  // A match with any one value is enough: a record holding three values accepts a personality
  // equal to any of them.
  if (std::find(values.begin(), values.end(), personality.value) != values.end()) {
    pass.output += "Identity match found.\n";
    return true;
  }
  // Which refusal is chosen depends only on the value that missed: the library's own identity is a
  // badging mismatch, and any other value belongs to another library.
  if (personality.value == kLibraryIdentity) {
    pass = Refused(ImageRefusal::kBadgingMismatch, std::move(pass.output),
                   "Error: LIF file badging does not match that of the library.\n");
  } else {
    pass = Refused(ImageRefusal::kOtherLibrary, std::move(pass.output), OtherLibraryLine());
  }
  return false;
}

}  // namespace

std::uint32_t OwnApplicationLoadAddress(BoardTypeId type) {
  // Any other board type loads at 0x4000.
  return type == BOARD_MAIN || type == BOARD_DISPLAY ? 0x10000 : 0x4000;
}

PassImage CheckApplicationImage(BoardTypeId type, const RequestFile& request,
                                PersonalityChoice personality, IdentityCheck identityCheck) {
  PassImage pass;
  const std::span<const std::uint8_t> file = request.bytes;
  if (request.own) {
    if (!CheckOwnImage(file, pass)) return pass;
    pass.loadAddress = OwnApplicationLoadAddress(type);
    // Clearing `stop` makes Ready() true; `revision` stays empty for an own image.
    pass.stop = std::nullopt;
    return pass;
  }

  LifHeader header;
  if (!CheckLibraryType(file, header, pass)) return pass;
  // Identity comes before the board's entry, so a LIF for another library is refused even when it
  // has no image for this board.
  if (identityCheck == IdentityCheck::kOn && !CheckIdentity(file, header, personality, pass))
    return pass;

  LifDirectoryEntry entry;
  // A missing entry is a stop, not a refusal: `refusal` stays kNone and only the skip line is
  // printed.
  if (FindLifEntry(LifDirectory(file, header), type, entry) == BOARD_NONE) {
    pass.output += Format("Skipping board type %.*s, not in LIF\n",
                          static_cast<int>(GetBoardName(type).size()), GetBoardName(type).data());
    pass.stop = PassStop::kNotInLif;
    return pass;
  }
  if (!CheckEntryData(file, header, entry, pass)) return pass;
  // Tested only once the data is known good: revision 4.x is refused, 5.x and above go on.
  if (entry.revision.major < kFirstMajorRevision) {
    return Refused(ImageRefusal::kScsiImage, pass.output,
                   "Error: The LIF file is a SCSI enabled file, however the library is LUN-1 "
                   "enabled.\n");
  }
  // For a LIF, the load address and revision both come from the board's directory entry.
  pass.loadAddress = entry.flashAddress;
  pass.revision = FormatRevisionText(entry.revision);
  pass.stop = std::nullopt;
  return pass;
}

PassImage CheckBootImage(const RequestFile& request) {
  PassImage pass;
  const std::span<const std::uint8_t> file = request.bytes;
  if (request.own) {
    if (!CheckOwnImage(file, pass)) return pass;
    pass.loadAddress = 0;
    pass.stop = std::nullopt;
    return pass;
  }
  LifHeader header;
  if (!CheckLibraryType(file, header, pass)) return pass;
  LifDirectoryEntry entry;
  // The boot pass checks no identity and no revision, and unlike the application pass treats a
  // missing entry as a refusal.
  if (FindLifEntry(LifDirectory(file, header), BOARD_BOOT, entry) == BOARD_NONE)
    return Refused(ImageRefusal::kNoBootCode, {}, "Cannot find boot code in LIF.\n");
  if (!CheckEntryData(file, header, entry, pass)) return pass;
  pass.loadAddress = entry.flashAddress;
  pass.stop = std::nullopt;
  return pass;
}

// Runs the LIF-wide application checks in PERSONALITY_VERIFY with the identity check on, but takes
// no entry, so a ready result has an empty image and load address 0.
PassImage CheckLifFitsLibrary(std::span<const std::uint8_t> file, std::uint16_t identity) {
  PassImage pass;
  LifHeader header;
  if (!CheckLibraryType(file, header, pass)) return pass;
  if (!CheckIdentity(file, header, {PersonalityMode::PERSONALITY_VERIFY, identity}, pass))
    return pass;
  pass.stop = std::nullopt;
  return pass;
}

}  // namespace dl
