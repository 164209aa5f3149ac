/*
 * Derives names, the exit code and the port title from the survey's facts.
 */
#include "survey/survey_facts.h"

#include <array>

#include "console/console.h"
#include "console/visible_text.h"

namespace dl {

std::string ReadingTitle(const std::string& name) {
  if (name == kReadingApplicationVersion) return "application version";
  if (name == kReadingBootVersion) return "boot version";
  if (name == kReadingApplicationPersonality) return "application personality";
  if (name == kReadingBootPersonality) return "boot personality";
  return name;
}

std::string BoardName(BoardTypeId type, std::uint8_t number) {
  const std::array<char, 2> wire = BoardWireName(type, number);
  std::string name(1, wire[0]);
  // Number 0 gives the wire name's first character alone ("M"); any other number gives both
  // ("S3").
  if (number != 0) name += wire[1];
  return name;
}

std::string BoardKindName(BoardTypeId type) {
  const std::string_view name = GetBoardName(type);
  // Trailing spaces are trimmed; for an all-space name find_last_not_of gives npos, and npos + 1
  // is 0, so the result is empty.
  return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
}

int SurveyExitCode(const Survey& survey) {
  // A stop outranks a failure, which outranks an unread board: signal 2 gives 130 even when boards
  // were left unread.
  if (survey.stopSignal != 0) return SURVEY_INTERRUPTED_BASE + survey.stopSignal;
  if (survey.failure != SurveyFailure::kNone) return SURVEY_NO_LIBRARY;
  for (const BoardFacts& board : survey.boards) {
    if (board.Present() && !board.Complete()) return SURVEY_BOARD_UNREAD;
  }
  return SURVEY_COMPLETE;
}

std::string PortTitle(const Survey& survey) {
  const std::string device = VisibleText(survey.device);
  if (!survey.port) return device;
  return Format("COM%u", static_cast<unsigned>(*survey.port)) + " (" + device + ")";
}

}  // namespace dl
