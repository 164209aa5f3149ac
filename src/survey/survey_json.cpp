#include "survey/survey_json.h"

#include <nlohmann/json.hpp>

#include "console/console.h"
#include "survey/lif_comparison.h"
#include "survey/printable_text.h"
#include "survey/unlearn_outlook.h"
#include "update/version_match.h"

namespace dl {

namespace {

// Fields keep the order they are written in, so that the document reads like the table.
using Json = nlohmann::ordered_json;

// The document's version: raised when a field changes its meaning or goes away.
constexpr int kFormat = 1;

Json TextOrNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(PrintableText(text));
}

Json Hex16(std::optional<std::uint16_t> value) {
  if (!value) return nullptr;
  return Format("0x%04X", static_cast<unsigned>(*value));
}

Json Version(const std::optional<std::string>& bytes) {
  if (!bytes) return nullptr;
  return PrintableText(VersionAsText(*bytes));
}

const char* FailureStep(SurveyFailure failure) {
  switch (failure) {
    case SurveyFailure::kPort:
      return "port";
    case SurveyFailure::kAttach:
      return "attach";
    case SurveyFailure::kIdentity:
      return "identity";
    case SurveyFailure::kNone:
      break;
  }
  return "none";
}

Json Library(const Survey& survey) {
  const LibraryFacts& library = survey.library;
  Json json;
  json["serialNumber"] = TextOrNull(library.serialNumber);
  json["personalityPrefix"] = TextOrNull(library.prefix);
  json["identity"] = Hex16(library.identity);
  json["rebooted"] = library.rebooted;
  if (library.attached) {
    const UnlearnOutlook unlearn = DescribeUnlearn(library);
    json["unlearn"] = {{"decision", UnlearnDecisionName(unlearn.decision)},
                       {"reason", unlearn.reason}};
  } else {
    json["unlearn"] = nullptr;
  }
  return json;
}

Json Lif(const Survey& survey) {
  if (!survey.lif) return nullptr;
  const LifFacts& lif = *survey.lif;
  Json json;
  json["file"] = lif.file;
  json["fits"] = survey.library.identity ? Json(lif.fits) : Json(nullptr);
  json["problem"] = TextOrNull(lif.problem);
  return json;
}

Json Names(const std::vector<std::string>& names) {
  Json json = Json::array();
  for (const std::string& name : names)
    json.push_back(name);
  return json;
}

Json Board(const BoardFacts& board) {
  const BoardReadings& r = board.readings;
  Json json;
  json["board"] = BoardName(board.type, board.number);
  json["kind"] = BoardKindName(board.type);
  json["present"] = board.present;
  json["complete"] = board.Complete();
  json[kReadingBootVersion] = Version(r.bootVersion);
  json[kReadingApplicationVersion] = Version(r.applicationVersion);
  json[kReadingBootPersonality] = Hex16(r.bootPersonality);
  json[kReadingApplicationPersonality] = Hex16(r.applicationPersonality);
  json["unreadable"] = Names(board.unreadable);
  json["notRead"] = Names(board.notRead);
  if (board.lif) {
    json["lif"] = {{"revision", TextOrNull(board.lif->revision)},
                   {"verdict", LifVerdictName(board.lif->verdict)},
                   {"reason", TextOrNull(board.lif->reason)}};
  } else {
    json["lif"] = nullptr;
  }
  return json;
}

}  // namespace

std::string SurveyJson(const Survey& survey) {
  Json json;
  json["format"] = kFormat;
  json["port"] = {{"number", survey.port}, {"device", survey.device}};
  json["contacted"] = survey.failure == SurveyFailure::kNone;
  if (survey.failure == SurveyFailure::kNone) {
    json["failure"] = nullptr;
  } else {
    json["failure"] = {{"step", FailureStep(survey.failure)},
                       {"message", survey.failureMessage},
                       {"details", survey.failureDetails}};
  }
  json["library"] = Library(survey);
  json["lif"] = Lif(survey);
  Json boards = Json::array();
  for (const BoardFacts& board : survey.boards)
    boards.push_back(Board(board));
  json["boards"] = std::move(boards);
  json["runCommandSent"] = survey.runSent;
  json["exitCode"] = SurveyExitCode(survey);
  // Every text from the line is printable ASCII by now; a file name that is not UTF-8 has its
  // odd bytes replaced rather than stopping the document.
  return json.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace dl
