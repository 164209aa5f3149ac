#include "download/board_request_options.h"

#include "download/file_arguments.h"

namespace dl {

namespace {

char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True, after saying so, when the entry being added names a board already in the list.
bool IsRepeat(Run& run, BoardTargetList& list, char letter) {
  const BoardTarget& entry = list.Adding();
  if (!IsDuplicateTarget(list, entry.boardType, entry.boardNumber)) return false;
  run.console.Printf("Error: Duplicate entry specified for the '%c' option.\n", letter);
  return true;
}

// Ends the entry being added: the request's own file stored with it (an empty text stores
// nothing), then the entry counted, unless it is a repeat.
Step AddEntry(Run& run, BoardTargetList& list, char letter, std::string_view file = {}) {
  if (!file.empty() && !CheckUsablePath(run.console, run.platform.files, letter, file))
    return Step::kEndFailure;
  if (!StoreTargetFileName(run.console, list, file)) return Step::kEndFailure;
  if (IsRepeat(run, list, letter)) return Step::kEndFailure;
  ++list.count;
  return Step::kGoOn;
}

// The board-number digit that starts `text`, for the entry being added: checked, stored, and the
// text after it handed back in `rest`. False after the check's message.
bool TakeBoardNumber(Console& console, BoardTargetList& list, std::string_view text,
                     std::string_view& rest) {
  if (!CheckBoardNumber(console, list, text)) return false;
  list.Adding().boardNumber = HexDigitValue(text.front());
  rest = text.substr(1);
  return true;
}

// Starts the entry being added: a fresh slot with its board type.
BoardTarget& StartEntry(BoardTargetList& list, BoardTypeId type) {
  BoardTarget& entry = list.Adding();
  entry = BoardTarget{};
  entry.boardType = type;
  return entry;
}

// The board type of a letter that names a board; the handlers pass only letters that do.
BoardTypeId TypeOf(Run& run, char boardLetter) {
  BoardTypeId type = BOARD_NONE;
  BoardLetterToType(run.console, boardLetter, type);
  return type;
}

}  // namespace

Step HandleSingleBoardOption(Run& run, char letter, OptionArgument argument) {
  BoardTargetList& list = run.application;
  StartEntry(list, TypeOf(run, letter));
  // None of these letters takes an argument with the shipped option strings; an option string
  // that gives them one makes it the request's own file.
  return AddEntry(run, list, letter, argument.value_or(""));
}

Step HandleNumberedBoardOption(Run& run, char letter, OptionArgument argument) {
  BoardTargetList& list = run.application;
  StartEntry(list, TypeOf(run, letter));
  if (!argument) {
    run.console.Printf("You must enter a board number ('0' for all) with the '%c' option.\n",
                       letter);
    return Step::kEndFailure;
  }
  std::string_view file;
  if (!TakeBoardNumber(run.console, list, *argument, file)) return Step::kEndFailure;
  return AddEntry(run, list, letter, file);
}

Step HandleIdentityOption(Run& run, char letter, OptionArgument argument) {
  Console& console = run.console;
  BoardTargetList& list = run.identity;
  if (!argument) {
    console.Printf("You must enter a board specifier and hex value with the '%c' option.\n",
                   letter);
    return Step::kEndFailure;
  }
  const std::string_view text = *argument;
  const char boardLetter = text.empty() ? '\0' : ToUpper(text.front());
  std::string_view value;
  if (boardLetter == 'M' || boardLetter == 'D' || boardLetter == 'P') {
    StartEntry(list, TypeOf(run, boardLetter));
    value = text.substr(1);
  } else if (boardLetter == 'S') {
    StartEntry(list, TypeOf(run, boardLetter));
    if (!TakeBoardNumber(console, list, text.substr(1), value)) return Step::kEndFailure;
  } else {
    console.Printf("Invalid board specifier for the '%c' option.\n", letter);
    return Step::kEndFailure;
  }

  BoardTarget& entry = list.Adding();
  const std::optional<std::uint16_t> identity = ParseIdentityValue(value);
  if (!identity) {
    console.Printf(
        "Error: You must enter a hex number when specifying identity values with the '%c' "
        "option.\n",
        letter);
    return Step::kEndFailure;
  }
  entry.identityValue = *identity;
  entry.downloadBound = ToUpper(letter) == 'K';
  return AddEntry(run, list, letter);
}

Step HandleBootOption(Run& run, char letter, OptionArgument argument) {
  Console& console = run.console;
  BoardTargetList& list = run.boot;
  if (!argument) {
    console.Printf("You must enter a paramater with the '%c' option.\n", letter);
    return Step::kEndFailure;
  }
  const std::string_view text = *argument;
  const char boardLetter = text.empty() ? '\0' : ToUpper(text.front());
  std::string_view file;
  if (boardLetter == 'M' || boardLetter == 'D' || boardLetter == 'P') {
    StartEntry(list, TypeOf(run, boardLetter));
    file = text.substr(1);
  } else if (boardLetter == 'R' || boardLetter == 'S' || boardLetter == 'T') {
    StartEntry(list, TypeOf(run, boardLetter));
    if (!TakeBoardNumber(console, list, text.substr(1), file)) return Step::kEndFailure;
  } else {
    console.Printf("Error: Invalid board specifier for the '%c' option.\n", letter);
    return Step::kEndFailure;
  }

  if (IsRepeat(run, list, letter)) return Step::kEndFailure;  // before its file is looked at
  return AddEntry(run, list, letter, file);
}

}  // namespace dl
