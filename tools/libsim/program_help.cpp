// libsim --help: what the program does, its options, the scenario keys and an example.
#include "program_options.h"

namespace dl::sim {

// Joins three texts: the usage and options, the scenario key help, and an example scenario file.
// Raw literals keep their line breaks and indentation exactly as they are printed. The blank line
// closing the first literal separates it from the scenario help. The option list here is written
// separately from kRules in ParseProgramOptions, so a new rule row needs a line here too. The
// default size it describes is rounded up to 16 KiB: with --boot, load 0 and anchor 0x120, the
// chain ends at 0x1A2 and the size becomes 0x4000.
std::string ProgramHelp() {
  return std::string(R"(Usage: libsim [options]

A simulated tape library on a pseudo-terminal: every board's command monitor behind one serial
line, for rehearsing an update without a library. It prints the slave device it serves, e.g.
  libsim: serving /dev/pts/7
and the host program uses that device (DOWNLOAD_COM1=/dev/pts/7, or the link below). The host may
close and reopen the device between runs. libsim ends on SIGTERM or SIGINT (Ctrl-C), or as the
options below say, and then writes its report of what the boards hold.

Options:
  --link PATH          make PATH a symbolic link to the slave device (removed at the end)
  --scenario FILE      scenario lines from FILE (see below), UTF-8 or ASCII; a byte-order mark
                       at its start is passed over
  --set 'KEY VALUE'    one scenario line; may be repeated, applies after the file
  --transcript FILE    record every byte both ways: H>L from the host, L>H to it, with times
  --report FILE        write the report there instead of to standard output
  The transcript and the report are created before the line is served (a regular file only,
  never through a symbolic link, neither one the other nor the scenario file).
  --idle-exit SECONDS  end after this long without a byte from the host
  --exit-after WORD    end once a command with this word (e.g. RU) has been answered
  --help               this text

Writing a board image instead (valid: its address chain leads to its version and personality):
  libsim --make-image FILE [--board M] [--version 5.03.0012] [--personality 0xffff]
         [--boot] [--load ADDRESS] [--size BYTES]
  The load address is 0x10000 for M and D, 0x4000 for other boards, 0 with --boot; the size
  reaches a little past the chain unless given. FILE is replaced whole or not at all, and never
  written through a symbolic link.

Exit code: 0 after a clean end, 1 when the pseudo-terminal or a file cannot be made, 2 for a
command line that cannot be used (a scenario file that cannot be read or used among them).
Messages quote at most the first 80 characters of a word or line they show.

)") + std::string(ScenarioHelp()) +
         R"(
Example scenario file:
  # two drive sleds: S1's first download goes quiet after ten requests, S2 downloads as usual;
  # the display's second memory read echoes another address
  boards M D P S1 S2
  serial LS0099999
  app D 5.03.0012 0xf1ff
  block 0x800
  hashes 2
  fault S1 silent_after 10 1
  fault D rb_wrong_echo nth 2
)";
}

}  // namespace dl::sim
