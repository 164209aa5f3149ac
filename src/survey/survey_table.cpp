#include "survey/survey_table.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "survey/lif_comparison.h"
#include "survey/printable_text.h"
#include "survey/unlearn_outlook.h"
#include "update/version_match.h"

namespace dl {

namespace {

template <std::size_t N>
using Row = std::array<std::string, N>;

// Columns as wide as their widest cell, two spaces apart, no trailing blanks.
template <std::size_t N>
std::string Columns(const std::vector<Row<N>>& rows) {
  std::array<std::size_t, N> width{};
  for (const Row<N>& row : rows) {
    for (std::size_t i = 0; i < N; ++i)
      width[i] = std::max(width[i], row[i].size());
  }
  std::string text;
  for (const Row<N>& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < N; ++i) {
      line += row[i];
      if (i + 1 < N) line += std::string(width[i] - row[i].size() + 2, ' ');
    }
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

bool Listed(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Why a reading has no value, or empty when it has one.
std::string Missing(const BoardFacts& board, const char* reading) {
  if (!board.present) return "-";
  if (Listed(board.unreadable, reading)) return "unreadable";
  if (Listed(board.notRead, reading)) return "not read";
  return {};
}

std::string Hex16(std::uint16_t value) {
  return Format("0x%04X", static_cast<unsigned>(value));
}

std::string VerdictCell(LifVerdict verdict) {
  switch (verdict) {
    case LifVerdict::kCurrent:
      return "current";
    case LifVerdict::kUpdate:
      return "update";
    case LifVerdict::kNotInLif:
      return "not in LIF";
    case LifVerdict::kRefused:
      return "refused";
    case LifVerdict::kAbsent:
      return "-";
    case LifVerdict::kUnknown:
      break;
  }
  return "unknown";
}

std::string LibraryBlock(const Survey& survey) {
  const LibraryFacts& library = survey.library;
  std::vector<Row<2>> rows;
  auto add = [&rows](std::string label, std::string value) {
    rows.push_back({"  " + std::move(label), std::move(value)});
  };
  if (survey.failure != SurveyFailure::kPort) {
    add("Serial number",
        library.serialNumber.empty() ? "none came" : PrintableText(library.serialNumber));
    add("Personality prefix", library.prefix.empty() ? "none came" : PrintableText(library.prefix));
  }
  if (survey.failure == SurveyFailure::kNone || library.identity)
    add("Identity", library.identity ? Hex16(*library.identity) : "unread");
  if (library.rebooted) add("Restarted", "yes, its main board did not answer");
  if (library.attached) {
    const UnlearnOutlook unlearn = DescribeUnlearn(library);
    std::string decision = UnlearnDecisionName(unlearn.decision);
    std::replace(decision.begin(), decision.end(), '-', ' ');
    add("Unlearn", decision + ": " + unlearn.reason);
  }
  if (survey.lif) {
    const LifFacts& lif = *survey.lif;
    if (!library.identity) {
      add("LIF", lif.file + ", not compared");
    } else if (lif.fits) {
      add("LIF", lif.file + " fits this library");
    } else {
      add("LIF", lif.file + " does not fit this library: " + lif.problem);
    }
  }
  return Format("Library on COM%u", static_cast<unsigned>(survey.port)) + " (" + survey.device +
         ")\n" + Columns(rows);
}

std::string BoardTable(const Survey& survey) {
  const bool withLif = survey.lif && survey.lif->fits;
  std::vector<Row<9>> rows;
  rows.push_back({"Board", "Kind", "Present", "Boot version", "Appl. version", "Boot pers.",
                  "Appl. pers.", withLif ? "LIF revision" : "", withLif ? "With the LIF" : ""});
  for (const BoardFacts& board : survey.boards) {
    const BoardReadings& r = board.readings;
    Row<9> row{BoardName(board.type, board.number),
               BoardKindName(board.type),
               board.present ? "yes" : "no",
               VersionCell(board, r.bootVersion, kReadingBootVersion),
               VersionCell(board, r.applicationVersion, kReadingApplicationVersion),
               PersonalityCell(board, r.bootPersonality, kReadingBootPersonality),
               PersonalityCell(board, r.applicationPersonality, kReadingApplicationPersonality),
               "",
               ""};
    if (withLif && board.lif) {
      row[7] = board.lif->revision.empty() ? "-" : board.lif->revision;
      row[8] = VerdictCell(board.lif->verdict);
    }
    rows.push_back(std::move(row));
  }
  return Columns(rows);
}

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) text += i + 1 == names.size() ? " and " : ", ";
    text += ReadingTitle(names[i]);
  }
  return text;
}

std::string Notes(const Survey& survey) {
  std::string text;
  std::size_t present = 0;
  std::size_t incomplete = 0;
  for (const BoardFacts& board : survey.boards) {
    if (board.present) ++present;
    if (board.present && !board.Complete()) {
      ++incomplete;
      text += BoardName(board.type, board.number) + ": its " + Names(board.unreadable) +
              " could not be read";
      if (!board.notRead.empty()) text += "; its " + Names(board.notRead) + " were not read";
      text += ".\n";
    }
    if (board.lif && board.lif->verdict == LifVerdict::kRefused)
      text += BoardName(board.type, board.number) +
              ": the LIF's image would be refused: " + board.lif->reason + "\n";
  }
  text += Format("%zu boards asked for: %zu answered, %zu absent", survey.boards.size(), present,
                 survey.boards.size() - present);
  if (incomplete != 0) text += Format(", %zu not read completely", incomplete);
  text += ".\n";
  return text;
}

}  // namespace

std::string VersionCell(const BoardFacts& board, const std::optional<std::string>& version,
                        const char* reading) {
  if (!version) return Missing(board, reading);
  const std::string text = PrintableText(VersionAsText(*version));
  return text.empty() ? "(empty)" : text;
}

std::string PersonalityCell(const BoardFacts& board, const std::optional<std::uint16_t>& value,
                            const char* reading) {
  return value ? Hex16(*value) : Missing(board, reading);
}

std::string SurveyTable(const Survey& survey) {
  std::string text = "\n" + LibraryBlock(survey);
  if (survey.failure != SurveyFailure::kNone) {
    text += "\nThe library could not be contacted: " + survey.failureMessage + "\n";
    return text;
  }
  text += "\n" + BoardTable(survey) + "\n" + Notes(survey);
  return text;
}

}  // namespace dl
