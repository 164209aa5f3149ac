// What is said of a board whose memory could not be read back whole: the board fails there and
// nothing read off the broken line is written to it.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace dl {

// Its personality could not be read.
inline void SayPersonalityUnreadable(Console& console, char letter, std::uint8_t number) {
  console.Printf("Error: Could not read the personality of board %c%d; nothing is written to it.\n",
                 letter, number);
}

// The address of its personality could not be read again for the write.
inline void SayPersonalityUnreachable(Console& console, char letter, std::uint8_t number) {
  console.Printf(
      "Error: Could not read where board %c%d keeps its personality; the personality is not "
      "written.\n",
      letter, number);
}

}  // namespace dl
