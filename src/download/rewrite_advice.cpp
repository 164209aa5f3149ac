#include "download/rewrite_advice.h"

#include "console/console.h"
#include "console/shell_words.h"
#include "console/visible_text.h"

namespace dl {

namespace {

// One word of the command line as the operator types it again into `shell`: quoted as that shell
// wants it (a LIF in "R&D" must not end the command at the '&'), its control characters made
// visible.
std::string Word(std::string_view text, platform::CommandShell shell) {
  return ShellWord(VisibleText(text), shell);
}

// The LIF option: its file as the next word, or attached when the name itself begins like an
// option (an absolute POSIX path), which the next word could not be.
std::string LifOption(const std::string& file, platform::CommandShell shell) {
  if (file.starts_with('/') || file.starts_with('-')) return Word("/F" + file, shell);
  return "/F " + Word(file, shell);
}

}  // namespace

std::string BoardLabel(BoardTypeId type, std::uint8_t number) {
  char letter = ' ';
  GetBoardLetter(type, letter);
  std::string label(1, letter);
  if (number != 0) label += std::to_string(number);
  return label;
}

std::string RewriteCommand(const RunSettings& settings, const BoardTarget& request,
                           std::uint8_t number, std::optional<std::uint16_t> newIdentity,
                           platform::CommandShell shell) {
  std::string command = "download";
  if (settings.comPort != 1) command += " /C" + std::to_string(settings.comPort);
  if (settings.blockSize != 0) command += " /G" + std::to_string(settings.blockSize);
  const std::string board = BoardLabel(request.boardType, number);
  if (request.ownFile.empty()) {
    command += " " + LifOption(settings.lifFileName, shell);
    command += " /" + board;
  } else {
    command += " " + Word("/" + board + request.ownFile, shell);
  }
  if (newIdentity)
    command += Format(" /K%s0x%X", board.c_str(), static_cast<unsigned>(*newIdentity));
  return command;
}

std::vector<std::string> RewriteAdvice(std::string_view board, std::string_view command) {
  const std::string name(board);
  return {
      Format("Board '%s' may hold part of the new image, whose version text may already read as "
             "current: a run that asks the board's version first could skip it.",
             name.c_str()),
      "Write it again without that question: " + std::string(command),
  };
}

}  // namespace dl
