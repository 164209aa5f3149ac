// Bytes of the line as text a person reads and a program parses back: the wire trace writes them
// so, and so does the simulated library's transcript, so that the two records of one line can be
// set side by side.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// `bytes` in double quotes: printable ASCII as it is, \r \n \t \\ \" and \xHH (two lower-case
// digits) for every other byte.
std::string TraceText(std::string_view bytes);

}  // namespace dl
