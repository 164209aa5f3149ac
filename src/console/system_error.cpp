/*
 * Looks up the system's text for an error code and prints it on its own line.
 */
#include "console/system_error.h"

namespace dl {

void PrintSystemError(Console& console, platform::System& system, std::uint32_t code) {
  const platform::ErrorText text = system.ErrorTextFor(code);
  if (text.found) {
    console.Print(text.text);
    console.Print("\n");
  } else {
    // The lookup's own failure code is printed, not the code that was asked about.
    console.Printf("Format message failed.  Error: %d\n", static_cast<int>(text.failure));
  }
}

}  // namespace dl
