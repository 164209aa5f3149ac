// Whether a name given with F names a LIF file.
#pragma once

#include <string_view>

namespace dl {

// True when the file's own name (after the last of `separators`) reads ".LIF", without regard to
// case, from its first '.' to its end: lib.LIF and ../images/lib.lif pass; lib.txt, lib.lif.bak
// and lib do not.
bool IsLifFileName(std::string_view name, std::string_view separators);

}  // namespace dl
