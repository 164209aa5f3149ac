// Text that comes from outside the program (a board's serial number, the names in a LIF file, file
// and directory names) is printed with its control characters made visible, so that a board or a
// file cannot move the cursor, clear the screen or retitle the window of the operator's terminal.
#pragma once

#include <string>
#include <string_view>

namespace dl {

// `text` with every byte below 0x20 and the byte 0x7F written as "\x" and two upper-case hex
// digits (ESC as \x1B); every other byte as it is, so a text without control characters comes back
// unchanged.
std::string VisibleText(std::string_view text);

}  // namespace dl
