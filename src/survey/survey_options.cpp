/*
 * Turns libinfo's command-line words into a SurveyOptions and an outcome, or into a message naming
 * the option and the value at fault. ReadSurveyOptions starts from every board, looks up each
 * word's name in the kRules table, and takes its value from after '=' or from the next word. It
 * hands that value to the row's apply function, which checks it and fills one field. Checks that
 * span several options (Clash) run only after every word has been read. ReadBoardList serves
 * --boards and returns boards sorted by Rank, with repeats dropped.
 */
#include "survey/survey_options.h"

#include <algorithm>
#include <optional>

namespace dl {

namespace {

// Drive sleds are numbered 1 to kSledCount. BoardNamed's digit check, the expansion of a bare S in
// ReadBoardList and AllBoards all follow this number.
constexpr std::uint8_t kSledCount = 6;

// A board's place in the library's order.
int Rank(BoardSlot slot) {
  // Orders by type first, then by number. Multiplying the type by 16 keeps every sled number (at
  // most 6) inside its type's band, so the sort in ReadBoardList follows the numeric order of the
  // board types, then the sled number.
  return static_cast<int>(slot.type) * 16 + slot.number;
}

// A decimal port number from 1 to 255, nothing else.
std::optional<std::uint8_t> PortNumber(std::string_view text) {
  // Capping the length at three digits keeps the value under 1000, so it cannot overflow. "0" and
  // "256" fail the range check below, while "007" passes as 7.
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value < 1 || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::optional<BoardSlot> BoardNamed(std::string_view name) {
  if (name.empty() || name.size() > 2) return std::nullopt;
  // Clearing bit 0x20 maps ASCII lowercase letters onto uppercase, so "m" and "M" name the same
  // board. Other characters changed by it never equal the letters tested.
  const char letter = static_cast<char>(name[0] & ~0x20);  // either case
  if (name.size() == 1) {
    if (letter == 'M') return BoardSlot{BOARD_MAIN, 0};
    if (letter == 'D') return BoardSlot{BOARD_DISPLAY, 0};
    if (letter == 'P') return BoardSlot{BOARD_PICKER, 0};
    return std::nullopt;
  }
  // Two characters must be S plus a digit from 1 to kSledCount, so "S0", "S7" and "SX" are
  // refused. A bare "S" is expanded by ReadBoardList before this is called, and would be refused
  // here by the size-1 branch.
  if (letter != 'S' || name[1] < '1' || name[1] > '0' + kSledCount) return std::nullopt;
  return BoardSlot{BOARD_DRIVE_SLED, static_cast<std::uint8_t>(name[1] - '0')};
}

// One option: its name, whether it takes a value, and what it does with it. An empty answer means
// the value was taken.
struct OptionRule {
  std::string_view name;
  bool takesValue;
  // Null only for --ports, which sets no field. ReadSurveyOptions then just records that the
  // option was given.
  std::string (*apply)(SurveyOptions& options, std::string_view value);
};

std::string ApplyCom(SurveyOptions& options, std::string_view value) {
  const std::optional<std::uint8_t> port = PortNumber(value);
  // For example, "--com 0" gives: --com wants a port number from 1 to 255, not '0'.
  if (!port) return "--com wants a port number from 1 to 255, not '" + std::string(value) + "'";
  options.comPort = *port;
  return {};
}

std::string ApplyDevice(SurveyOptions& options, std::string_view value) {
  if (value.empty()) return "--device wants the serial device (/dev/ttyUSB0, COM12)";
  options.device = value;
  // Clearing comPort means the device path is used instead of the default port 1. Naming both on
  // the command line is refused later by Clash.
  options.comPort.reset();
  return {};
}

std::string ApplyLif(SurveyOptions& options, std::string_view value) {
  if (value.empty()) return "--lif wants the name of a LIF file";
  options.lifFile = value;
  return {};
}

std::string ApplyTrace(SurveyOptions& options, std::string_view value) {
  if (value.empty()) return "--trace wants the name of the trace file";
  options.traceFile = value;
  return {};
}

std::string ApplyBoards(SurveyOptions& options, std::string_view value) {
  std::string error;
  // On failure ReadBoardList leaves options.boards as it was, but the refusal ends the whole read
  // anyway.
  if (!ReadBoardList(value, options.boards, error)) return error;
  return {};
}

std::string ApplyJson(SurveyOptions& options, std::string_view /*value*/) {
  options.json = true;
  return {};
}

std::string ApplyReboot(SurveyOptions& options, std::string_view /*value*/) {
  options.reboot = true;
  return {};
}

std::string ApplyNoRun(SurveyOptions& options, std::string_view /*value*/) {
  options.runCommand = false;
  return {};
}

// Room for more: an option is one more row here and one more field in SurveyOptions.
constexpr OptionRule kRules[] = {
    {"--com", true, ApplyCom},       {"--device", true, ApplyDevice},
    {"--lif", true, ApplyLif},       {"--boards", true, ApplyBoards},
    {"--json", false, ApplyJson},    {"--reboot", false, ApplyReboot},
    {"--no-run", false, ApplyNoRun}, {"--trace", true, ApplyTrace},
    {"--ports", false, nullptr},
};

bool IsHelp(std::string_view word) {
  return word == "--help" || word == "-h" || word == "/?";
}

// What the options given together cannot mean; empty when they go together.
std::string Clash(const std::vector<std::string_view>& given) {
  const auto has = [&given](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  // ApplyDevice clears comPort but ApplyCom leaves device set, so without this check the result
  // would depend on the order of the words.
  if (has("--com") && has("--device"))
    return "--com and --device both name the port; give one of them";
  // `given` holds every option named, --ports included, so a size above one means some other
  // option came with it.
  if (has("--ports") && given.size() > 1)
    return "--ports lists the serial ports and takes no other option";
  return {};
}

}  // namespace

std::vector<BoardSlot> AllBoards() {
  // Set as the default before any --boards is read, with the same nine boards that "M,D,P,S"
  // names.
  std::vector<BoardSlot> boards{{BOARD_MAIN, 0}, {BOARD_DISPLAY, 0}, {BOARD_PICKER, 0}};
  for (std::uint8_t sled = 1; sled <= kSledCount; ++sled)
    boards.push_back({BOARD_DRIVE_SLED, sled});
  return boards;
}

bool ReadBoardList(std::string_view list, std::vector<BoardSlot>& boards, std::string& error) {
  // Boards are gathered here and moved into `boards` only once the whole list has parsed, so a bad
  // name leaves the caller's list unchanged.
  std::vector<BoardSlot> chosen;
  std::size_t start = 0;
  for (;;) {
    // find returns npos when no comma remains, and min turns that into the list's end, so the last
    // name is still taken. "M,S2" gives "M", then "S2".
    const std::size_t end = std::min(list.find(',', start), list.size());
    const std::string_view name = list.substr(start, end - start);
    // A bare S expands to all sleds here because BoardNamed refuses a single-letter S.
    if (name.size() == 1 && (name[0] == 'S' || name[0] == 's')) {
      for (std::uint8_t sled = 1; sled <= kSledCount; ++sled)
        chosen.push_back({BOARD_DRIVE_SLED, sled});
    } else if (const std::optional<BoardSlot> board = BoardNamed(name)) {
      chosen.push_back(*board);
    } else {
      // An empty name comes from an empty list or from a leading, trailing or doubled comma, as in
      // "M,,D".
      error = name.empty() ? "--boards wants board names separated by commas (M,D,P,S,S1 to S6)"
                           : "--boards: '" + std::string(name) +
                                 "' is not a board (M, D, P, S for every drive sled, S1 to S6)";
      return false;
    }
    if (end == list.size()) break;
    start = end + 1;
  }
  // Sorting by Rank puts repeats next to each other, which std::unique needs. "S3,s,M" gives M,
  // then S1 to S6, each once.
  std::sort(chosen.begin(), chosen.end(),
            [](BoardSlot a, BoardSlot b) { return Rank(a) < Rank(b); });
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  boards = std::move(chosen);
  return true;
}

OptionsOutcome ReadSurveyOptions(std::span<const std::string> args, SurveyOptions& options,
                                 std::string& error) {
  // Set before reading, so a command line without --boards surveys every board; ApplyBoards
  // replaces the list.
  options.boards = AllBoards();
  std::vector<std::string_view> given;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view word = args[i];
    // Checked before the word is parsed, so help wins over any later word but not over an earlier
    // refused one. A help word taken as another option's value ("--lif -h") never reaches this
    // check.
    if (IsHelp(word)) return OptionsOutcome::kHelp;
    const std::size_t equals = word.find('=');
    // With no '=', substr with npos takes the whole word, so "--com=3" and "--com" both find the
    // --com row.
    const std::string_view name = word.substr(0, equals);
    const auto rule = std::find_if(std::begin(kRules), std::end(kRules),
                                   [name](const OptionRule& r) { return r.name == name; });
    if (rule == std::end(kRules)) {
      // Words that do not start with '-', such as a second value in "--com 3 4", get the message
      // that every value follows its option.
      error = word.starts_with("-") ? "unknown option '" + std::string(word) + "'"
                                    : "unexpected argument '" + std::string(word) +
                                          "' (every value follows its option)";
      return OptionsOutcome::kRefused;
    }
    // A second value would silently win over the first: which one the operator meant, only the
    // operator knows.
    if (std::find(given.begin(), given.end(), rule->name) != given.end()) {
      error = std::string(rule->name) + " is given twice; give it once";
      return OptionsOutcome::kRefused;
    }
    given.push_back(rule->name);
    std::string_view value;
    if (!rule->takesValue) {
      // Value-less options refuse '=': "--json=1" is refused rather than read as --json.
      if (equals != std::string_view::npos) {
        error = std::string(name) + " takes no value";
        return OptionsOutcome::kRefused;
      }
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, so "--lif --json" makes "--json" the LIF
      // file name. The increment stops it from being read again as an option.
      value = args[++i];
    } else {
      error = std::string(name) + " wants a value";
      return OptionsOutcome::kRefused;
    }
    // An apply function returns an empty string when it took the value, so a non-empty error means
    // the value was refused.
    if (rule->apply != nullptr) error = rule->apply(options, value);
    if (!error.empty()) return OptionsOutcome::kRefused;
  }
  // Clashes are checked once all words have been read, so "--device X --com 2" and "--com 2
  // --device X" are refused the same way.
  error = Clash(given);
  if (!error.empty()) return OptionsOutcome::kRefused;
  return std::find(given.begin(), given.end(), "--ports") != given.end() ? OptionsOutcome::kPorts
                                                                         : OptionsOutcome::kSurvey;
}

std::string SurveyUsage() {
  // Fixed text listing the rows of kRules and the help words. An option added to kRules is not
  // shown to the user until a line for it is added here too.
  return "Usage: libinfo [--com N | --device PATH] [--lif FILE] [--json] [--boards LIST]\n"
         "               [--reboot] [--no-run] [--trace FILE]\n"
         "       libinfo --ports\n"
         "\n"
         "Reads what a tape library holds over its serial line, without writing to any board: the\n"
         "serial number, the library's identity, what a download would decide about the unlearn\n"
         "command, and every board's boot and application versions and personalities. Given a\n"
         "LIF file, says whether it fits the library, what a download of it would do to each\n"
         "board, and about how long that download would take.\n"
         "\n"
         "  --com N        serial port COMn, 1 to 255 (default 1), numbered as download numbers "
         "it\n"
         "  --device PATH  the serial device itself (/dev/ttyUSB0, /dev/serial/by-id/..., COM12)\n"
         "  --lif FILE     compare every board with this LIF file: current, update, downgrade,\n"
         "                 not in the LIF, refused\n"
         "  --json         the facts as one JSON document on standard output; progress goes to\n"
         "                 standard error\n"
         "  --boards LIST  only these boards, separated by commas: M, D, P, S (every drive sled),\n"
         "                 S1 to S6 (default: all of them)\n"
         "  --reboot       restart the library when its main board does not answer (without it,\n"
         "                 libinfo stops there)\n"
         "  --no-run       leave out the Run command at the end (\"SS 0\" is still sent)\n"
         "  --trace FILE   write a trace of the line into FILE for support: every byte both\n"
         "                 ways with its time, and why each wait ended\n"
         "  --ports        list the serial ports of this machine and how to name each\n"
         "  --help, -h, /? this text\n"
         "\n"
         "Each option is given once. Exit codes: 0 every board that answered was read; 1 the\n"
         "library could not be surveyed (port, attach, identity), or the command line or a file\n"
         "could not be used; 2 a board that answered could not be read completely; 128 + n\n"
         "stopped by signal n.\n";
}

}  // namespace dl
