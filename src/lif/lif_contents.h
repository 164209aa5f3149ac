// The table of contents of a LIF file, as the operator sees it on the console: the library type,
// the header fields, every directory entry, and the main board's entry once more.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "console/console.h"
#include "lif/lif_image.h"

namespace dl {

// Prints the listing. It never fails: a file that is not a LIF is listed all the same, with
// whatever its bytes decode to. Entries are listed as far as they lie within the bytes read; a
// directory that runs past the end of the file is followed by a line that says so.
void PrintLifContents(Console& console, LifImage image);

// Lines to show after the block of the entry at `index` (0 for the first) in a listing, each
// ending in "\n"; empty for none. The tool that prepares LIF files adds what a download makes of
// an entry this way; download's own listing has none.
using LifEntryRemarks =
    std::function<std::string(std::size_t index, const LifDirectoryEntry& entry)>;

// The listing with each entry's block followed by its remarks.
void PrintLifContents(Console& console, LifImage image, const LifEntryRemarks& remarks);

}  // namespace dl
