/*
 * Reads the command line one option at a time and hands each to its handler, stopping at the first
 * unrecognized argument or at the first handler that does not return kGoOn. ReadOptions asks the
 * scanner for the next option, keeping the scanner's position in run.state. DispatchOption maps
 * the code, in either case for most letters, to a handler. The documented option string goes to
 * the usage handler, so usage shows only those options.
 */
#include "download/dispatcher.h"

#include "download/board_request_options.h"
#include "download/option_scanner.h"

namespace dl {

Step DispatchOption(Run& run, std::int8_t code, OptionArgument text,
                    std::string_view documentedOptions) {
  if (code == OPTION_NOT_AN_OPTION || code == OPTION_NOT_ACCEPTED) {
    const std::string_view word = text.value_or("");
    // The view's size bounds the %s, since a string_view need not end in a null; with no text an
    // empty word is printed.
    run.console.Printf("Error: Argument '%.*s' not recognized\n", static_cast<int>(word.size()),
                       word.data());
    return Step::kEndFailure;
  }
  // Any other code is the option character itself.
  const char letter = static_cast<char>(code);
  switch (letter) {
    case '?':
    case 'H':
    case 'h':
      return HandleUsageOption(run, documentedOptions);
    case 'A':
    case 'a':
      return HandleRunCommandOption(run);
    case 'C':
    case 'c':
      return HandleComPortOption(run, letter, text);
    case 'E':
    case 'e':
      return HandleFreezeOption(run);
    case 'F':
    case 'f':
      return HandleLifFileOption(run, letter, text);
    case 'G':
    case 'g':
      return HandleBlockSizeOption(run, text);
    case 'O':  // its argument, if any, is ignored
    case 'o':
      return HandleLogFileOption(run);
    case 'L':
    case 'l':
      return HandleListingOption(run);
    case 'X':  // upper case only
      return HandlePersonalityCheckOption(run);
    case 'D':
    case 'd':
    case 'M':
    case 'm':
    case 'P':
    case 'p':
      return HandleSingleBoardOption(run, letter, text);
    case 'S':
    case 's':
    case 'R':
    case 'r':
    case 'T':
    case 't':
      return HandleNumberedBoardOption(run, letter, text);
    case 'K':
    case 'k':
    case 'I':
    case 'i':
      return HandleIdentityOption(run, letter, text);
    case 'B':
    case 'b':
      return HandleBootOption(run, letter, text);
    default:  // ':' and any other accepted character without a handler
      return Step::kGoOn;
  }
}

Step ReadOptions(Run& run, std::span<const std::string> args, const OptionStrings& strings) {
  for (;;) {
    OptionArgument text;
    const std::int8_t code =
        GetNextOption(args, run.state.scannerPosition, strings.documented, strings.extra, text);
    // Running out of arguments is a successful end of the reading.
    if (code == OPTION_END) return Step::kGoOn;
    const Step step = DispatchOption(run, code, text, strings.documented);
    // Whatever a handler returns other than kGoOn ends the reading at once and goes to the caller.
    if (step != Step::kGoOn) return step;
  }
}

}  // namespace dl
