// What is said of a board whose personality could not be read, or did not keep what was written
// to it: the board fails there, and nothing read off a broken line is written to it.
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

// The personality written after a download was read back and is not what was written, or the
// board did not echo the write.
inline void SayPersonalityNotTaken(Console& console, char letter, std::uint8_t number,
                                   std::uint16_t written, std::uint16_t found, bool echoed) {
  if (!echoed) {
    console.Printf(
        "Error: Board %c%d did not confirm the write of its personality: 0x%X was written, 0x%X "
        "was found.\n",
        letter, number, static_cast<unsigned>(written), static_cast<unsigned>(found));
    return;
  }
  console.Printf(
      "Error: The personality of board %c%d did not take: 0x%X was written, 0x%X was found.\n",
      letter, number, static_cast<unsigned>(written), static_cast<unsigned>(found));
}

// The personality written after a download could not be read back.
inline void SayPersonalityUnconfirmed(Console& console, char letter, std::uint8_t number,
                                      std::uint16_t written) {
  console.Printf(
      "Error: Could not read the personality of board %c%d back after writing 0x%X; it is not "
      "confirmed.\n",
      letter, number, static_cast<unsigned>(written));
}

}  // namespace dl
