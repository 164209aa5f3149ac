#include "survey/survey_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "console/console.h"
#include "survey/lif_comparison.h"
#include "survey/unlearn_outlook.h"
#include "update/version_match.h"

namespace dl {

namespace {

// Fields keep the order they are written in, so that the document reads like the table.
using Json = nlohmann::ordered_json;

// The document's version: raised when a field changes its meaning or goes away.
constexpr int kFormat = 2;

// Text that came off the line, as a string of the bytes as they came: each byte is the character
// of the same number (U+0000 to U+00FF), so that a program reading the document gets the bytes
// back (in Python, text.encode("latin-1")). The document is written in ASCII: every character
// outside printable ASCII comes out as \u00hh.
std::string LineText(std::string_view bytes) {
  std::string utf8;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (byte >> 6));
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

Json LineTextOrNull(const std::string& bytes) {
  return bytes.empty() ? Json(nullptr) : Json(LineText(bytes));
}

Json TextOrNull(const std::string& text) {
  return text.empty() ? Json(nullptr) : Json(text);
}

Json Hex16(std::optional<std::uint16_t> value) {
  if (!value) return nullptr;
  return Format("0x%04X", static_cast<unsigned>(*value));
}

Json Version(const std::optional<std::string>& bytes) {
  if (!bytes) return nullptr;
  return LineText(VersionAsText(*bytes));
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
  json["serialNumber"] = LineTextOrNull(library.serialNumber);
  json["personalityPrefix"] = LineTextOrNull(library.prefix);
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

Json Estimate(const std::optional<DownloadEstimate>& estimate) {
  if (!estimate) return nullptr;
  return {{"boards", estimate->boards},
          {"bytes", estimate->bytes},
          {"seconds", std::round(estimate->seconds * 10) / 10}};
}

Json Lif(const Survey& survey) {
  if (!survey.lif) return nullptr;
  const LifFacts& lif = *survey.lif;
  Json json;
  json["file"] = lif.file;
  json["fits"] = survey.library.identity ? Json(lif.fits) : Json(nullptr);
  json["problem"] = TextOrNull(lif.problem);
  json["refusedWhenNamed"] = TextOrNull(lif.refusedWhenNamed);
  json["downloadEstimate"] = Estimate(lif.estimate);
  return json;
}

Json Names(const std::vector<std::string>& names) {
  Json json = Json::array();
  for (const std::string& name : names)
    json.push_back(name);
  return json;
}

Json Present(Presence presence) {
  switch (presence) {
    case Presence::kPresent:
      return true;
    case Presence::kAbsent:
      return false;
    case Presence::kNotAsked:
      break;
  }
  return nullptr;
}

Json Board(const BoardFacts& board) {
  const BoardReadings& r = board.readings;
  Json json;
  json["board"] = BoardName(board.type, board.number);
  json["kind"] = BoardKindName(board.type);
  json["present"] = Present(board.presence);
  json["complete"] = board.Complete();
  json[kReadingBootVersion] = Version(r.bootVersion);
  json[kReadingApplicationVersion] = Version(r.applicationVersion);
  json[kReadingBootPersonality] = Hex16(r.bootPersonality);
  json[kReadingApplicationPersonality] = Hex16(r.applicationPersonality);
  json["unreadable"] = Names(board.unreadable);
  json["interrupted"] = Names(board.interrupted);
  json["notRead"] = Names(board.notRead);
  if (board.lif) {
    json["lif"] = {{"revision", TextOrNull(board.lif->revision)},
                   {"verdict", LifVerdictName(board.lif->verdict)},
                   {"reason", TextOrNull(board.lif->reason)},
                   {"refusedWhenNamed", TextOrNull(board.lif->refusedWhenNamed)}};
  } else {
    json["lif"] = nullptr;
  }
  return json;
}

}  // namespace

std::string SurveyJson(const Survey& survey) {
  Json json;
  json["format"] = kFormat;
  json["port"] = {{"number", survey.port ? Json(*survey.port) : Json(nullptr)},
                  {"device", survey.device}};
  json["contacted"] = survey.library.attached;
  if (survey.failure == SurveyFailure::kNone) {
    json["failure"] = nullptr;
  } else {
    json["failure"] = {{"step", FailureStep(survey.failure)},
                       {"message", survey.failureMessage},
                       {"details", survey.failureDetails}};
  }
  if (survey.stopSignal == 0) {
    json["interrupted"] = nullptr;
  } else {
    json["interrupted"] = {{"signal", survey.stopSignal}, {"name", survey.stopSignalName}};
  }
  json["library"] = Library(survey);
  json["lif"] = Lif(survey);
  Json boards = Json::array();
  for (const BoardFacts& board : survey.boards)
    boards.push_back(Board(board));
  json["boards"] = std::move(boards);
  json["ss0Sent"] = survey.ss0Sent;
  json["runCommandSent"] = survey.runSent;
  json["exitCode"] = SurveyExitCode(survey);
  // ASCII throughout: text from the line as above; a file or device name is the operator's own
  // text (UTF-8), its odd bytes replaced rather than stopping the document.
  return json.dump(2, ' ', true, Json::error_handler_t::replace) + "\n";
}

}  // namespace dl
