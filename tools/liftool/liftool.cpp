/*
 * Reads liftool's command line. Help and version are answered at once. list, check and make are
 * handed to their commands over a ToolFiles built on the platform's file system and system.
 * Anything else is reported on `err`, followed by the usage, with exit code 1.
 */
#include "liftool.h"

#include <vector>

#include "console/text_files.h"
#include "console/visible_text.h"
#include "list_and_check.h"
#include "make_command.h"
#include "tool_files.h"

namespace dl::lif {

namespace {

// Printed to `out` when help is asked for, and to `err` after every argument error.
constexpr const char* kUsage =
    "Usage: liftool list FILE\n"
    "       liftool check FILE\n"
    "       liftool make [--allow-faults] OUT MANIFEST\n"
    "       liftool --version\n"
    "\n"
    "  list   prints the table of contents of the LIF file FILE, as download lists it, with a\n"
    "         note at each entry a download never reads and at each stored checksum that is\n"
    "         not the byte sum of its data; exit code 1 when the file is not a valid LIF.\n"
    "  check  says, one line each, which of download's rules FILE breaks and what a download\n"
    "         does about it; exit code 0 when a download can use it as it stands, else 1.\n"
    "  make   writes the LIF file OUT from the statements in MANIFEST ('-' reads them from\n"
    "         standard input), one a line; '#' starts a comment:\n"
    "           library K100\n"
    "           version 0x00010200\n"
    "           entry boot file=boot.bin revision=1.0.4 date=2003-05-14\n"
    "           entry main file=main.bin revision=5.3.12 high=16 date=2003-05-14\n"
    "           entry identity values=0xF1FF,0xF0FF\n"
    "         Entry kinds: boot main display picker drivsled tower rack webfoot comment\n"
    "         identity EOD. Entry keys: file= (relative to the manifest) values= flash=\n"
    "         revision=MAJOR.MINOR.BUILD high= date=YYYY-MM-DD. An image loads where its\n"
    "         kind loads (boot 0, main and display 0x10000, the others 0x4000) unless\n"
    "         flash= says otherwise. An EOD entry ends the directory unless the manifest\n"
    "         lists one itself. make refuses, naming the manifest line, what a download\n"
    "         would not use as meant (see liftool check), and writes OUT only whole, never\n"
    "         over the manifest or an image it names.\n"
    "         --allow-faults makes such a file all the same, and allows the keys that store\n"
    "         wrong values on purpose: checksum= offset= length= directory-offset\n"
    "         directory-length filedata-offset filedata-length.\n";

// Windows programs answer /? with their usage.
#if defined(_WIN32)
constexpr bool kSlashHelp = true;
#else
constexpr bool kSlashHelp = false;
#endif

// Only checked when it is the sole argument, so "list --help" lists a file named "--help".
bool AsksForHelp(const std::string& arg) {
  return arg == "--help" || arg == "-h" || arg == "help" || (kSlashHelp && arg == "/?");
}

// make's arguments: --allow-faults anywhere among them, then exactly OUT and MANIFEST.
bool ReadMakeArguments(std::span<const std::string> args, MakeRequest& request) {
  // Keeps the other arguments in their order; the flag may appear more than once.
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    if (arg == "--allow-faults") {
      request.allowFaults = true;
    } else {
      names.push_back(arg);
    }
  }
  // "--allow-faults a.lif m.txt" gives OUT a.lif and MANIFEST m.txt; "a.lif" alone or three names
  // fails.
  if (names.size() != 2) return false;
  request.out = names[0];
  request.manifest = names[1];
  return true;
}

}  // namespace

int LiftoolMain(std::span<const std::string> args, platform::FileSystem& fileSystem,
                platform::System& system, Console& out, Console& err) {
  // Help and version are answered before any ToolFiles is built, so they need no file system.
  if (args.size() == 1 && AsksForHelp(args[0])) {
    out.Print(kUsage);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out.Printf("liftool %s\n", DL_PROJECT_VERSION);
    return 0;
  }
  ToolFiles files(fileSystem, system);
  if (args.size() == 2 && args[0] == "list") return ListLif(files, args[1], out, err);
  if (args.size() == 2 && args[0] == "check") return CheckLif(files, args[1], out, err);
  // When ReadMakeArguments fails, `request` may be partly filled but is not used; control falls
  // through to the error messages below.
  MakeRequest request;
  if (!args.empty() && args[0] == "make" && ReadMakeArguments(args.subspan(1), request))
    return MakeLif(files, request, out, err);

  // Reached for no arguments, for a known command with the wrong argument count (such as "list"
  // alone or "make" with one name), and for any other first word.
  if (args.empty()) {
    err.Print("Error: No command given.\n");
  } else if (args[0] == "list" || args[0] == "check" || args[0] == "make") {
    err.Printf("Error: Wrong number of arguments for %s.\n", args[0].c_str());
  } else {
    err.Printf("Error: Unknown command (%s).\n", VisibleText(Excerpt(args[0])).c_str());
  }
  // The usage follows every error, so the user sees the correct forms next to the message.
  err.Print(kUsage);
  return 1;
}

}  // namespace dl::lif
