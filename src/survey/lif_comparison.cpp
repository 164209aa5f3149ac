#include "survey/lif_comparison.h"

#include "console/console.h"
#include "survey/download_estimate.h"
#include "survey/revision_order.h"
#include "update/image_checks.h"
#include "update/version_match.h"

namespace dl {

namespace {

// What a refusal is about: the LIF as a whole (every board of a run meets those checks before its
// own entry, so the refusal is the same for every board), what the identity record says (or
// cannot say) about this library, or the one board's image.
enum class RefusalScope { kWholeLif, kIdentity, kBoard };

RefusalScope ScopeOf(ImageRefusal refusal) {
  using enum ImageRefusal;
  switch (refusal) {
    case kUnknownLibraryType:
    case kLifDamaged:
    case kIdentityRecordMissing:
      return RefusalScope::kWholeLif;
    case kBadgingMismatch:
    case kOtherLibrary:
    case kIdentityRecordDamaged:
      return RefusalScope::kIdentity;
    case kNone:
    case kOwnImageTooLong:
    case kOwnImageEmpty:
    case kEntryDamaged:
    case kEntryEmpty:
    case kScsiImage:
    case kNoBootCode:
      break;
  }
  return RefusalScope::kBoard;
}

// The application pass's checks as the run with only the LIF named makes them: a new identity for
// every board (its built-in one; the checks then need the identity record but do not match its
// values), the identity check on.
PassImage DefaultRunChecks(const BoardFacts& board, std::span<const std::uint8_t> file) {
  return CheckApplicationImage(
      board.type, {file}, {PersonalityMode::PERSONALITY_NEW, kLibraryIdentity}, IdentityCheck::kOn);
}

// ... and as a run that names the board without a new identity for it makes them: the record must
// hold the library's identity.
PassImage NamedRunChecks(const BoardFacts& board, std::span<const std::uint8_t> file,
                         std::uint16_t identity) {
  return CheckApplicationImage(board.type, {file}, {PersonalityMode::PERSONALITY_VERIFY, identity},
                               IdentityCheck::kOn);
}

LifVerdict VerdictOf(const BoardFacts& board, const PassImage& pass) {
  // A board that is not there is absent, whatever the LIF holds for it.
  if (board.presence == Presence::kAbsent) return LifVerdict::kAbsent;
  if (pass.stop)
    return *pass.stop == PassStop::kNotInLif ? LifVerdict::kNotInLif : LifVerdict::kRefused;
  if (!board.readings.applicationVersion) return LifVerdict::kUnknown;
  const std::string& version = *board.readings.applicationVersion;
  if (VersionMatchesRevision(version, pass.revision)) return LifVerdict::kCurrent;
  return IsOlderRevision(pass.revision, VersionAsText(version)) ? LifVerdict::kDowngrade
                                                                : LifVerdict::kUpdate;
}

BoardFacts::Lif BoardVerdict(const BoardFacts& board, std::span<const std::uint8_t> file,
                             const PassImage& pass, std::uint16_t identity) {
  BoardFacts::Lif lif;
  lif.verdict = VerdictOf(board, pass);
  lif.revision = pass.revision;
  if (pass.Ready()) lif.imageBytes = pass.image.size();
  if (pass.refusal != ImageRefusal::kNone) lif.reason = pass.refusalSentence;
  if (const PassImage named = NamedRunChecks(board, file, identity);
      ScopeOf(named.refusal) == RefusalScope::kIdentity)
    lif.refusedWhenNamed = named.refusalSentence;
  return lif;
}

}  // namespace

void CompareWithLif(Survey& survey, const std::string& fileName,
                    std::span<const std::uint8_t> file) {
  LifFacts& lif = survey.lif.emplace();
  lif.file = fileName;
  if (!survey.library.identity) return;
  const std::uint16_t identity = *survey.library.identity;
  // A download stops before its first board in a library of another identity.
  if (identity != kLibraryIdentity) {
    lif.problem =
        Format("A download stops before any board: the library's identity is 0x%04X, not 0x%04X.",
               static_cast<unsigned>(identity), static_cast<unsigned>(kLibraryIdentity));
    return;
  }
  std::vector<PassImage> passes;
  for (const BoardFacts& board : survey.boards) {
    passes.push_back(DefaultRunChecks(board, file));
    if (ScopeOf(passes.back().refusal) == RefusalScope::kWholeLif) {
      lif.problem = passes.back().refusalSentence;
      return;
    }
  }
  lif.fits = true;
  for (std::size_t i = 0; i < survey.boards.size(); ++i) {
    BoardFacts& board = survey.boards[i];
    board.lif = BoardVerdict(board, file, passes[i], identity);
    if (lif.refusedWhenNamed.empty()) lif.refusedWhenNamed = board.lif->refusedWhenNamed;
  }
  if (survey.stopSignal == 0) lif.estimate = EstimateDownload(survey);
}

const char* LifVerdictName(LifVerdict verdict) {
  switch (verdict) {
    case LifVerdict::kCurrent:
      return "current";
    case LifVerdict::kUpdate:
      return "update";
    case LifVerdict::kDowngrade:
      return "downgrade";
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
