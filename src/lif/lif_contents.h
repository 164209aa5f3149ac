// The table of contents of a LIF file, as the operator sees it on the console: the library type,
// the header fields, every directory entry, and the main board's entry once more.
#pragma once

#include "console/console.h"
#include "lif/lif_image.h"

namespace dl {

// Prints the listing. It never fails: a file that is not a LIF is listed all the same, with
// whatever its bytes decode to. Entries are listed as far as they lie within the bytes read; a
// directory that runs past the end of the file is followed by a line that says so.
void PrintLifContents(Console& console, LifImage image);

}  // namespace dl
