// What a download makes of a LIF file, rule by rule, before any of it goes near a library: the
// checks of the download passes (their own code, run on the file), which entries a download ever
// reads, and what a board does with each image once it is in (where it loads, and whether the
// version it then reports is the revision the entry names). `liftool check` reports these for any
// file; `liftool make` refuses to write a file that breaks one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lif/lif_image.h"

namespace dl::lif {

enum class LifRule {
  kLibrary,           // the header names no library a download takes
  kLayout,            // the header or the directory does not lie within the file
  kIdentity,          // the identity record is missing, unreadable, or lacks the library's identity
  kUnseen,            // an entry no download reads
  kEntryRefused,      // the pass refuses the entry's image
  kRevisionText,      // the revision's text is not the 9 characters a board holds
  kFlashAddress,      // the image is not stored for where images of its kind load
  kOtherKind,         // the image's address chain leads out of it: an image of another kind
  kVersionText,       // the version text the image holds is not the revision's
  kVersionUnchecked,  // the image does not hold its chain, so its version cannot be read
  kChecksum,          // the stored checksum is not the byte sum of the data
  kUnknownKind,       // an entry whose name is no kind's
};

struct LifFinding {
  LifRule rule = LifRule::kLibrary;
  // A note is told, but a download uses the file as meant all the same.
  bool note = false;
  // The entry's place in the directory (0 for the first); none for the file as a whole.
  std::optional<std::size_t> entry;
  std::string what;    // what is so, without line end
  std::string effect;  // what a download does about it, without line end
};

// Every finding for `image` (at most the bytes a download reads): the file's first, then the
// entries' in directory order. A file whose header a download refuses gets no entry findings.
std::vector<LifFinding> CheckLifRules(LifImage image);

// "what; effect." for a message (no full stop after a quoted message of the download's).
std::string FindingSentence(const LifFinding& finding);

// How many findings are not notes.
std::size_t CountProblems(const std::vector<LifFinding>& findings);

}  // namespace dl::lif
