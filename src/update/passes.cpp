/*
 * Runs one board's application or boot pass and returns an unsigned result code. The checks print
 * their lines first. When the image is not ready, the check's result is returned, except that an
 * application check result of PASS_NOTHING_TO_DO becomes UPDATE_NOT_NEEDED when `verify` is set
 * and UPDATE_ERROR otherwise. A ready image goes to UpdateBoard with its code area, load address
 * and revision, followed by a one-second pause before the next board.
 */
#include "update/passes.h"

#include "monitor/code_area.h"
#include "update/image_checks.h"
#include "update/update_board.h"

namespace dl {

namespace {

// The board is given a moment after each download before the next one is addressed.
constexpr std::uint32_t kAfterDownloadPauseMs = 1000;

void PrintUpdating(Console& console, BoardTypeId type) {
  const std::string_view name = GetBoardName(type);
  console.Printf("Updating board %.*s\n", static_cast<int>(name.size()), name.data());
}

}  // namespace

unsigned UpdateApplication(const ComLine& line, BoardTypeId type, std::uint8_t number, bool ownFile,
                           std::span<const std::uint8_t> file, int mode, std::uint16_t personality,
                           bool verify, const DownloadSettings& settings) {
  const PassImage pass =
      CheckApplicationImage(type, ownFile, file, mode, personality, settings.identityCheck);
  line.console.Print(pass.output);
  if (!pass.ready) {
    if (pass.result != PASS_NOTHING_TO_DO) return pass.result;
    return verify ? UPDATE_NOT_NEEDED : UPDATE_ERROR;
  }

  PrintUpdating(line.console, type);
  const unsigned result =
      UpdateBoard(line, CODE_AREA_APPLICATION, type, number, pass.image, pass.loadAddress,
                  mode == PERSONALITY_NEW, personality, verify, pass.revision, settings.blockSize);
  line.clock.SleepMs(kAfterDownloadPauseMs);
  // The failure line is printed after the pause, and only for the application pass.
  if (result == UPDATE_FAILED) {
    const std::string_view name = GetBoardName(type);
    line.console.Printf("UpdateBoard %.*s failed.\n", static_cast<int>(name.size()), name.data());
  }
  return result;
}

unsigned UpdateBootCode(const ComLine& line, BoardTypeId type, std::uint8_t number, bool ownFile,
                        std::span<const std::uint8_t> file, bool verify,
                        const DownloadSettings& settings) {
  const PassImage pass = CheckBootImage(ownFile, file);
  line.console.Print(pass.output);
  if (!pass.ready) return pass.result;

  PrintUpdating(line.console, type);
  const unsigned result =
      UpdateBoard(line, CODE_AREA_BOOT, type, number, pass.image, pass.loadAddress, false,
                  std::nullopt, verify, "", settings.blockSize);
  line.clock.SleepMs(kAfterDownloadPauseMs);
  return result;
}

}  // namespace dl
