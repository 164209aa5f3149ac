/*
 * Runs one board's application or boot pass. The image checks pick the image, load address and
 * revision and print their lines; a stop they report ends the pass before anything is sent.
 * Otherwise the board is announced, UpdateBoard downloads the image into the pass's code area, and
 * the line is left quiet for a second. Only the application pass prints a line of its own when
 * UpdateBoard fails.
 */
#include "update/application_and_boot_update.h"

#include "monitor/code_area.h"

namespace dl {

namespace {

// The board is given a moment after each download before the next one is addressed.
constexpr std::uint32_t kAfterDownloadPauseMs = 1000;

void PrintUpdating(Console& console, BoardTypeId type) {
  const std::string_view name = GetBoardName(type);
  console.Printf("Updating board %.*s\n", static_cast<int>(name.size()), name.data());
}

}  // namespace

PassResult UpdateApplication(const ComLine& line, BoardSlot board, const RequestFile& file,
                             PersonalityChoice personality, const PassPlan& plan) {
  const PassImage pass = CheckApplicationImage(board.type, file, personality, plan.identityCheck);
  line.console.Print(pass.output);
  if (pass.stop) return *pass.stop;

  PrintUpdating(line.console, board.type);
  UpdatePlan update{personality.NewValue(), std::nullopt, plan.blockSize};
  // Only a request that asks first hands UpdateBoard the image's revision to compare; for an own
  // image file that revision is the empty text, because the checks fill it only from a LIF entry.
  if (plan.askFirst) update.skipIfRevision = pass.revision;
  const UpdateResult result = UpdateBoard(
      line, board, {CodeArea::CODE_AREA_APPLICATION, pass.image, pass.loadAddress}, update);
  // The pause comes whatever the result, before the failure line, so the next board is never
  // addressed straight after a download.
  line.clock.SleepMs(kAfterDownloadPauseMs);
  if (result == UpdateResult::UPDATE_FAILED) {
    const std::string_view name = GetBoardName(board.type);
    line.console.Printf("UpdateBoard %.*s failed.\n", static_cast<int>(name.size()), name.data());
  }
  return result;
}

PassResult UpdateBootCode(const ComLine& line, BoardSlot board, const RequestFile& file,
                          const PassPlan& plan) {
  const PassImage pass = CheckBootImage(file);
  line.console.Print(pass.output);
  if (pass.stop) return *pass.stop;

  PrintUpdating(line.console, board.type);
  // Boot code carries no revision: a board asked first is compared with the empty text.
  UpdatePlan update{std::nullopt, std::nullopt, plan.blockSize};
  if (plan.askFirst) update.skipIfRevision.emplace();
  const UpdateResult result =
      UpdateBoard(line, board, {CodeArea::CODE_AREA_BOOT, pass.image, pass.loadAddress}, update);
  line.clock.SleepMs(kAfterDownloadPauseMs);
  return result;
}

}  // namespace dl
