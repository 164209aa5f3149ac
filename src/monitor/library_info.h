// The library's serial number and the display board's personality prefix, read with the "ver"
// command (or "perr" on a monitor without it), and the unlearn decision they lead to.
#pragma once

#include <cstdint>
#include <string>

#include "serial/com_port.h"

namespace dl {

// Whether the library must forget what it has learned (and be rebooted) at the end of the run.
enum class UnlearnState : std::int32_t {
  UNLEARN_UNKNOWN = 0,  // no serial number read yet
  UNLEARN_REQUIRED = 1,
  UNLEARN_NOT_REQUIRED = 2,
  UNLEARN_BAD_SERIAL = 3,
  UNLEARN_UNDECIDED = 4,  // the library personality decides at the end
  UNLEARN_DONE = 5,
};

// The longest serial number kept, and the prefix's length.
inline constexpr std::size_t kSerialNumberMax = 14;
inline constexpr std::size_t kPersonalityPrefixLength = 2;

// Libraries whose serial number ends in a number above this one never need the unlearn.
inline constexpr long kUnlearnSerialThreshold = 11686;

// What GetLibraryInfo read.
enum class LibraryInfo { kWithPrefix, kNoSerial, kSerialOnly };

// Why the unlearn decision stands where it does: the rule that moved it last, or left it open.
enum class UnlearnReason {
  kNoSerialNumber,        // none came: nothing is decided
  kNoNumberInSerial,      // its last five characters read as 0: nothing moves
  kShortSerialNumber,     // under five characters: UNLEARN_BAD_SERIAL
  kSerialAboveThreshold,  // it ends in a number above kUnlearnSerialThreshold: not required
  kSerialUpToThreshold,   // ... up to it: undecided, the library's identity settles it
  kPrefix10,              // undecided, and the prefix 10 makes it required
  kOtherPrefix,           // a prefix neither 10 nor B0: not required
};

// Asks for the version and fills in what it could read: the serial number (at most 14
// characters; empty when it did not come whole) and the two-character prefix (or empty). Both
// end at the first NUL that came with them.
void QueryVersion(const ComLine& line, std::string& serialNumber, std::string& prefix);

// Empties both texts, runs QueryVersion and moves `state` by what came (DecideUnlearn).
[[nodiscard]] LibraryInfo GetLibraryInfo(const ComLine& line, std::string& serialNumber,
                                         std::string& prefix, UnlearnState& state);

// Moves `state` by the serial number and prefix and says why it stands there. Prints "Invalid
// serial number ..." for a serial number under five characters.
UnlearnReason DecideUnlearn(Console& console, const std::string& serialNumber,
                            const std::string& prefix, UnlearnState& state);

// A library of this identity whose serial number left the decision open needs the unlearn.
inline constexpr std::uint16_t kUnlearnIdentity = 0xF0FF;

// The decision once the library's identity is known: an undecided state is settled by it, every
// other state stays as it is.
UnlearnState SettleUnlearn(UnlearnState state, std::uint16_t libraryIdentity);

}  // namespace dl
