/*
 * Renders a Survey as console text. SurveyTable puts LibraryBlock's labelled lines first. It then
 * adds FailureHeadline when the survey stopped early; otherwise it adds BoardTable's one row per
 * board, followed by the cell notes and Notes' summary. Long values pass through Fold, so no line
 * exceeds kTableWidth. A cell wider than its kMostWidth limit is replaced by "see below", and its
 * full text goes into a notes string that BoardTable fills as it builds rows and SurveyTable
 * prints after the table.
 */
#include "survey/survey_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "console/console.h"
#include "console/visible_text.h"
#include "survey/lif_comparison.h"
#include "survey/printable_text.h"
#include "survey/text_fold.h"
#include "survey/unlearn_outlook.h"
#include "update/version_match.h"

namespace dl {

namespace {

// Nine columns: board, kind, present, two versions, two personalities, LIF revision and download
// verdict. Row, kMostWidth and the header in BoardTable must change together.
constexpr std::size_t kColumns = 9;
using Row = std::array<std::string, kColumns>;

// The widest each column may be, so that a row never passes kTableWidth: the headers and the
// words a cell can hold ("interrupted", "not in LIF"), two spaces apart. A text from the line or
// the LIF that is wider (a version of odd bytes, each shown as \xNN) is shown below the table.
constexpr std::array<std::size_t, kColumns> kMostWidth{5, 8, 8, 11, 11, 11, 11, 9, 10};
// Nine characters, no wider than the narrowest column Cell is used for (column 7, limit 9), so the
// replacement never widens a column past its limit.
constexpr const char* kSeeBelow = "see below";

// The block about the library: labels in a column of their own.
constexpr std::size_t kLabelWidth = 22;

// Columns as wide as their widest cell, two spaces apart, no trailing blanks.
std::string Columns(const std::vector<Row>& rows) {
  // Starts at zero, so an all-empty column (the LIF columns without a fitting LIF) adds only its
  // two-space gap, which the trim below then removes.
  std::array<std::size_t, kColumns> width{};
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < kColumns; ++i)
      width[i] = std::max(width[i], row[i].size());
  }
  std::string text;
  for (const Row& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < kColumns; ++i) {
      line += row[i];
      // Padding goes after every cell but the last. A cell 3 wide in a column 5 wide gets 5 - 3 +
      // 2 = 4 spaces.
      if (i + 1 < kColumns) line += std::string(width[i] - row[i].size() + 2, ' ');
    }
    // Trailing blanks left by empty last columns are cut. For an all-blank row, find_last_not_of
    // gives npos, and npos + 1 wraps to 0, leaving an empty line.
    text += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return text;
}

bool Listed(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Why a reading has no value, or empty when it has one.
std::string Missing(const BoardFacts& board, const char* reading) {
  // Checked in this order, so a reading listed as both unreadable and interrupted shows
  // "unreadable". A board that fails Present() shows "-" for every missing reading.
  if (!board.Present()) return "-";
  if (Listed(board.unreadable, reading)) return "unreadable";
  if (Listed(board.interrupted, reading)) return "interrupted";
  if (Listed(board.notRead, reading)) return "not read";
  return {};
}

std::string Hex16(std::uint16_t value) {
  // Four upper-case hex digits with leading zeros: 26 gives "0x001A".
  return Format("0x%04X", static_cast<unsigned>(value));
}

std::string VerdictCell(LifVerdict verdict) {
  switch (verdict) {
    case LifVerdict::kCurrent:
      return "current";
    case LifVerdict::kUpdate:
      return "update";
    case LifVerdict::kDowngrade:
      return "downgrade";
    case LifVerdict::kNotInLif:
      return "not in LIF";
    case LifVerdict::kRefused:
      return "refused";
    case LifVerdict::kAbsent:
      return "absent";
    case LifVerdict::kUnknown:
      break;
  }
  // kUnknown falls out of the switch to this line, as would any value not listed.
  return "unknown";
}

std::string PresentCell(const BoardFacts& board) {
  switch (board.presence) {
    case Presence::kPresent:
      return "yes";
    case Presence::kAbsent:
      return "no";
    case Presence::kNotAsked:
      break;
  }
  return "not read";
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  // For example, Plural(1, "board", "boards") gives "1 board", and a count of 0 gives "0 boards".
  return Format("%zu %s", count, count == 1 ? one : many);
}

// "M", "M and D", "M, D and S1".
std::string NameList(const std::vector<std::string>& names) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The last separator is " and " and every earlier one is ", ". One name gives just that name;
    // no names give an empty string.
    if (i != 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

std::string Titles(const std::vector<std::string>& names) {
  std::vector<std::string> titles;
  for (const std::string& name : names)
    titles.push_back(ReadingTitle(name));
  return NameList(titles);
}

// "about 3 min 12 s", "about 40 s".
std::string Duration(double seconds) {
  // lround rounds halves away from zero before the split. 191.6 s becomes 192, shown as "about 3
  // min 12 s"; 59.5 s becomes 60, shown as "about 1 min 0 s".
  const long whole = std::lround(seconds);
  if (whole < 60) return Format("about %ld s", whole);
  return Format("about %ld min %ld s", whole / 60, whole % 60);
}

// "1,048,576".
std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Commas go in from the right so earlier insert positions stay valid. "1048576" becomes
  // "1048,576", then "1,048,576"; three digits or fewer get no comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3)
    digits.insert(at - 3, ",");
  return digits;
}

std::string StepName(SurveyFailure failure) {
  switch (failure) {
    case SurveyFailure::kPort:
      return "the port";
    case SurveyFailure::kAttach:
      return "the attach";
    case SurveyFailure::kIdentity:
      return "the library's identity";
    case SurveyFailure::kNone:
      break;
  }
  return "its end";
}

void AddLifLines(const Survey& survey, std::vector<std::pair<std::string, std::string>>& rows) {
  // Dereferenced without a check: LibraryBlock calls this only when survey.lif is set.
  const LifFacts& lif = *survey.lif;
  const std::string file = VisibleText(lif.file);
  // Without the identity the LIF is only named; its fit and estimate are not shown.
  if (!survey.library.identity) {
    rows.emplace_back("LIF", file + ", not compared");
    return;
  }
  if (!lif.fits) {
    rows.emplace_back("LIF", file + " does not fit this library:");
    // The empty label makes LibraryBlock print the problem on a row of its own, under the value
    // column.
    rows.emplace_back("", lif.problem);
    return;
  }
  rows.emplace_back("LIF", file + " fits this library");
  if (lif.estimate) {
    const DownloadEstimate& estimate = *lif.estimate;
    // A download that writes no board still shows its time, but without the byte count and the
    // line speed.
    rows.emplace_back("Download", estimate.boards == 0
                                      ? "writes no board, " + Duration(estimate.seconds)
                                      : "writes " + Plural(estimate.boards, "board", "boards") +
                                            ", " + Grouped(estimate.bytes) + " bytes, " +
                                            Duration(estimate.seconds) + " at 38400 bit/s");
  }
}

std::string LibraryBlock(const Survey& survey) {
  const LibraryFacts& library = survey.library;
  std::vector<std::pair<std::string, std::string>> rows;
  // What a request to stop cut short is not said to have come empty.
  const std::string none = library.serialNumberCutShort ? "interrupted" : "none came";
  // After a port failure, these two rows are left out entirely.
  if (survey.failure != SurveyFailure::kPort) {
    rows.emplace_back("Serial number",
                      library.serialNumber.empty() ? none : PrintableText(library.serialNumber));
    rows.emplace_back("Personality prefix",
                      library.prefix.empty() ? none : PrintableText(library.prefix));
  }
  if (library.attached)
    rows.emplace_back("Identity", library.identity ? Hex16(*library.identity) : "unread");
  if (library.rebooted) rows.emplace_back("Restarted", "yes, its main board did not answer");
  if (library.attached) {
    const UnlearnOutlook unlearn = DescribeUnlearn(library);
    std::string decision = UnlearnDecisionName(unlearn.decision);
    // Turns "not-required" into "not required" for the console.
    std::replace(decision.begin(), decision.end(), '-', ' ');
    rows.emplace_back("Unlearn", decision + ": " + unlearn.reason);
  }
  if (survey.lif) AddLifLines(survey, rows);
  if (survey.stopSignal != 0)
    rows.emplace_back("Interrupted", "by " + survey.stopSignalName +
                                         "; what was read by then "
                                         "is shown");

  // Heading lines fold with an indent of 2. Each label is padded, or cut, to kLabelWidth so the
  // values line up, and a folded value continues under its first word.
  std::string text = Fold("Library on ", PortTitle(survey), 2);
  for (const auto& [label, value] : rows) {
    std::string first = "  " + label;
    first.resize(kLabelWidth, ' ');
    text += Fold(first, value, kLabelWidth);
  }
  return text;
}

// A cell, or "see below" when its text is wider than its column may be; `notes` then gets it.
std::string Cell(std::size_t column, std::string text, const std::string& board, const char* what,
                 std::string& notes) {
  // A wider text goes into `notes` as a sentence, such as "S2: its boot version is ...", while the
  // cell shows kSeeBelow.
  if (text.size() <= kMostWidth[column]) return text;
  notes += Fold("", board + ": " + what + " " + text + ".", 4);
  return kSeeBelow;
}

std::string VersionText(const std::optional<std::string>& version) {
  // The caller must pass a set version. An empty text is shown as "(empty)" so it cannot be
  // mistaken for a missing reading.
  const std::string text = PrintableText(VersionAsText(*version));
  return text.empty() ? "(empty)" : text;
}

std::string BoardTable(const Survey& survey, std::string& notes) {
  // The LIF columns are filled only when the LIF fits. Otherwise their headers stay empty and
  // Columns trims them off.
  const bool withLif = survey.lif && survey.lif->fits;
  std::vector<Row> rows;
  rows.push_back({"Board", "Kind", "Present", "Boot ver.", "Appl. ver.", "Boot pers.",
                  "Appl. pers.", withLif ? "LIF rev." : "", withLif ? "Download" : ""});
  for (const BoardFacts& board : survey.boards) {
    const std::string name = BoardName(board.type, board.number);
    const BoardReadings& r = board.readings;
    // The column indexes passed to Cell (3, 4, 7) must match each text's position in the row,
    // because Cell picks its width limit by index.
    Row row{name,
            BoardKindName(board.type),
            PresentCell(board),
            r.bootVersion ? Cell(3, VersionText(r.bootVersion), name, "its boot version is", notes)
                          : Missing(board, kReadingBootVersion),
            r.applicationVersion ? Cell(4, VersionText(r.applicationVersion), name,
                                        "its application version is", notes)
                                 : Missing(board, kReadingApplicationVersion),
            r.bootPersonality ? Hex16(*r.bootPersonality) : Missing(board, kReadingBootPersonality),
            r.applicationPersonality ? Hex16(*r.applicationPersonality)
                                     : Missing(board, kReadingApplicationPersonality),
            "",
            ""};
    if (withLif && board.lif) {
      // A board for which the LIF gives no revision shows "-".
      row[7] = board.lif->revision.empty() ? "-"
                                           : Cell(7, PrintableText(board.lif->revision), name,
                                                  "the LIF's revision is", notes);
      row[8] = VerdictCell(board.lif->verdict);
    }
    rows.push_back(std::move(row));
  }
  return Columns(rows);
}

// The boards with each refusal of the LIF's image, in the order the refusals first come.
std::string RefusalNotes(const Survey& survey) {
  // A vector of pairs, not a map, keeps refusals in the order first met. Boards whose reason text
  // is identical share one note.
  std::vector<std::pair<std::string, std::vector<std::string>>> refusals;
  std::vector<std::string> downgrades;
  for (const BoardFacts& board : survey.boards) {
    if (!board.lif) continue;
    const std::string name = BoardName(board.type, board.number);
    if (board.lif->verdict == LifVerdict::kDowngrade) downgrades.push_back(name);
    if (board.lif->verdict != LifVerdict::kRefused) continue;
    const auto same = std::find_if(refusals.begin(), refusals.end(), [&board](const auto& r) {
      return r.first == board.lif->reason;
    });
    if (same != refusals.end()) {
      same->second.push_back(name);
    } else {
      refusals.push_back({board.lif->reason, {name}});
    }
  }
  std::string text;
  for (const auto& [reason, names] : refusals)
    text += Fold("", "A download refuses the LIF's image for " + NameList(names) + ":", 4) +
            Fold("    ", reason, 4);
  if (!downgrades.empty())
    text += Fold("",
                 "A download puts an older revision than they run into " + NameList(downgrades) +
                     " (a downgrade).",
                 4);
  // One text for the whole LIF, shown indented under its heading.
  if (survey.lif && !survey.lif->refusedWhenNamed.empty())
    text += Fold("",
                 "A download that names a board without giving it an identity (/K) refuses the "
                 "LIF for it:",
                 4) +
            Fold("    ", survey.lif->refusedWhenNamed, 4);
  return text;
}

std::string Notes(const Survey& survey) {
  std::string text;
  std::size_t present = 0;
  std::size_t absent = 0;
  std::size_t incomplete = 0;
  std::vector<std::string> notAsked;
  for (const BoardFacts& board : survey.boards) {
    const std::string name = BoardName(board.type, board.number);
    // Absent boards and boards never asked are counted before the Present() check skips them.
    if (board.presence == Presence::kAbsent) ++absent;
    if (board.presence == Presence::kNotAsked) notAsked.push_back(name);
    if (!board.Present()) continue;
    ++present;
    if (board.Complete()) continue;
    ++incomplete;
    std::string note = name + ": its ";
    // When some reading was interrupted, only the interrupted readings are named in this clause.
    note += board.interrupted.empty()
                ? Titles(board.unreadable) + " could not be read"
                : Titles(board.interrupted) + " was being read when the survey was interrupted";
    if (!board.notRead.empty())
      note += "; its " + Titles(board.notRead) + (board.notRead.size() == 1 ? " was" : " were") +
              " not read";
    text += Fold("", note + ".", 4);
  }
  if (!notAsked.empty()) text += Fold("", "Not read (interrupted): " + NameList(notAsked) + ".", 4);
  text += RefusalNotes(survey);
  // Nine boards, seven of which answer and one of which is incomplete, give: "9 boards asked for:
  // 7 answered, 2 absent, 1 not read completely."
  std::string summary = Plural(survey.boards.size(), "board", "boards") +
                        " asked for: " + Format("%zu answered, %zu absent", present, absent);
  if (incomplete != 0) summary += Format(", %zu not read completely", incomplete);
  if (!notAsked.empty()) summary += Format(", %zu not read (interrupted)", notAsked.size());
  text += Fold("", summary + ".", 4);
  return text;
}

}  // namespace

std::string FailureHeadline(const Survey& survey) {
  // Empty for kNone, so it can be printed as it stands. The message folds with no indent.
  if (survey.failure == SurveyFailure::kNone) return {};
  return "The survey stopped at " + StepName(survey.failure) + ".\n" +
         Fold("", survey.failureMessage, 0);
}

std::string SurveyTable(const Survey& survey) {
  std::string text = "\n" + LibraryBlock(survey);
  // A stopped survey shows only the library block and the headline, with no board table or notes.
  if (survey.failure != SurveyFailure::kNone) return text + "\n" + FailureHeadline(survey);
  // With no boards asked for, only the library block is shown.
  if (survey.boards.empty()) return text;
  std::string cellNotes;
  const std::string table = BoardTable(survey, cellNotes);
  // Cell notes are collected while the table is built and printed before Notes' lines.
  return text + "\n" + table + "\n" + cellNotes + Notes(survey);
}

}  // namespace dl
