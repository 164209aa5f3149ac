// The kind of library the programs are for, in one place: the identity each such library reports
// and the badge that the banner and the messages name it by.
//
// Identity versus personality: a board's personality is the 16-bit value it holds in memory and
// reports; the library's identity is the personality of its display board, which says what kind of
// library it is. A LIF's identity record lists the identities its images are made for.
#pragma once

#include <cstdint>
#include <string>

namespace dl {

// The identity every library the programs are for reports: a LIF image matched against the library
// must name it in its identity record.
inline constexpr std::uint16_t kLibraryIdentity = 0xF1FF;

// The library badge.
inline constexpr const char* kLibraryBadge = "OMT 4712 LUN-1";

// What download says of a library of another kind, one line.
inline std::string OtherLibraryLine() {
  return std::string("Error: This download utility is for a ") + kLibraryBadge +
         " library.  You have a different library.\n";
}

}  // namespace dl
