// Text that came off the line, made safe to show and to store: a board's version bytes or a
// serial number may hold anything, and neither a console nor a document should take a byte of it
// as anything but text.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// Printable ASCII stays as it is; a backslash is doubled; every other byte is written \xNN (two
// upper-case hexadecimal digits).
std::string PrintableText(std::string_view bytes);

}  // namespace dl
