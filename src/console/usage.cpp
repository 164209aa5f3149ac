#include "console/usage.h"

#include <array>

namespace dl {

namespace {

struct UsageLine {
  char gate;  // the option letter that must be documented for the line to show
  const char* text;
};

// The option text starts in column 3 and its description in column 22; the boot line has its
// description further right. These columns are what operators know and what scripts that read
// the usage text rely on, so the lines are kept as they are rather than aligned.
constexpr std::array<UsageLine, 13> kUsageLines{{
    {'A', "  /A                 Disable issuing Run command [default is False]\n"},
    {'C', "  /C port number     Set the com port [default to 1]\n"},
    {'F', "  /F LIF file        Set the filename of the LIF\n"},
    {'G', "  /G blocksize       Set download blocksize: valid range (512 - 16384) bytes.\n"},
    // The listing is selected by L (T selects the tower board), so L gates its line.
    {'L', "  /L                 Display LIF table of contents\n"},
    {'B', "  /B [M|D|P|Sn]           Download boot code [Main | Display | Picker | Sled[#]]\n"},
    {'I', "  /I [bd | val]      Identity change to specified board\n"},
    {'M', "  /M                 Update MAIN board\n"},
    {'D', "  /D                 Update DISPLAY board\n"},
    {'P', "  /P                 Update PICKER board\n"},
    {'S', "  /S                 Update all DRIVE SLED boards\n"},
    {'O', "  /O                 Output results to an output file\n"},
    {'E', "  /E                 Freeze display window upon program termination\n"},
}};

}  // namespace

bool IsOptionShown(std::string_view documentedOptions, char letter) {
  return documentedOptions.find(letter) != std::string_view::npos;
}

void PrintUsage(Console& console, std::string_view documentedOptions) {
  console.Printf("Usage:\n");
  console.Printf("%s /[Option1] /[Option2]... /[OptionN]\n", "download");
  for (const UsageLine& line : kUsageLines) {
    if (IsOptionShown(documentedOptions, line.gate)) console.Printf("%s", line.text);
  }
  console.Printf("  /?                 Display Usage info\n");
}

}  // namespace dl
