#include "survey/lif_comparison.h"

#include "update/image_checks.h"
#include "update/version_match.h"

namespace dl {

namespace {

// The pass's words without their line ends, for a cell or a field.
std::string OneLine(std::string text) {
  while (!text.empty() && text.back() == '\n')
    text.pop_back();
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  return text;
}

BoardFacts::Lif VerdictFor(const BoardFacts& board, std::span<const std::uint8_t> file) {
  BoardFacts::Lif lif;
  // The LIF as a whole fits: the board's own entry is all that is left to check, as the pass does
  // once the identity record has matched.
  const PassImage pass =
      CheckApplicationImage(board.type, false, file, PERSONALITY_VERIFY, 0, false);
  if (!pass.ready) {
    lif.verdict = pass.result == 0 ? LifVerdict::kNotInLif : LifVerdict::kRefused;
    if (pass.result != 0) lif.reason = OneLine(pass.output);
    return lif;
  }
  lif.revision = pass.revision;
  if (!board.present) {
    lif.verdict = LifVerdict::kAbsent;
  } else if (!board.readings.applicationVersion) {
    lif.verdict = LifVerdict::kUnknown;
  } else {
    lif.verdict = VersionMatchesRevision(*board.readings.applicationVersion, pass.revision)
                      ? LifVerdict::kCurrent
                      : LifVerdict::kUpdate;
  }
  return lif;
}

}  // namespace

void CompareWithLif(Survey& survey, const std::string& fileName,
                    std::span<const std::uint8_t> file) {
  LifFacts& lif = survey.lif.emplace();
  lif.file = fileName;
  if (!survey.library.identity) return;
  const PassImage fit = CheckLifFitsLibrary(file, *survey.library.identity);
  lif.fits = fit.ready;
  if (!fit.ready) {
    // The pass's last line is its refusal; the lines before it say what it was checking.
    const std::string text = fit.output.substr(0, fit.output.find_last_not_of('\n') + 1);
    lif.problem = text.substr(text.rfind('\n') + 1);
    return;
  }
  for (BoardFacts& board : survey.boards)
    board.lif = VerdictFor(board, file);
}

const char* LifVerdictName(LifVerdict verdict) {
  switch (verdict) {
    case LifVerdict::kCurrent:
      return "current";
    case LifVerdict::kUpdate:
      return "update";
    case LifVerdict::kNotInLif:
      return "not-in-lif";
    case LifVerdict::kRefused:
      return "refused";
    case LifVerdict::kAbsent:
      return "absent";
    case LifVerdict::kUnknown:
      break;
  }
  return "unknown";
}

}  // namespace dl
