// A command line printed for the operator to type again: each word quoted so that the command
// interpreter hands it to the program as it is, in a POSIX shell (sh, bash) or in the Windows
// Command Prompt (cmd.exe).
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace dl {

// `word` as one word of a command line for `shell`; a word that needs no quoting comes back as it
// is.
//   POSIX shell: in single quotes when it holds anything but letters, digits and _ - + = . , / : @
//   % (a ' inside as '\''): "R&D/lib.lif" gives 'R&D/lib.lif'.
//   cmd.exe: in double quotes when it holds a blank or one of & | < > ^ ( ) % ", which cmd.exe
//   would take for its own: "R&D\lib.lif" gives "R&D\lib.lif" in quotes. A % is put outside the
//   quotes as ^%, so that no variable is expanded; backslashes before a quote are doubled, as the
//   program's own reading of its command line wants.
std::string ShellWord(std::string_view word, platform::CommandShell shell);

}  // namespace dl
