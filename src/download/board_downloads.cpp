#include "download/board_downloads.h"

#include <optional>
#include <utility>
#include <vector>

#include "console/log_file.h"
#include "console/visible_text.h"
#include "download/request_files.h"
#include "download/rewrite_advice.h"
#include "download/run_trace.h"
#include "update/application_and_boot_update.h"

namespace dl {

namespace {

using enum UpdateResult;

// How a download of the pass is carried out for one board number, given its COMMAND line.
struct Download {
  PassKind kind;
  const BoardTarget& request;
  RequestFile file;
  PersonalityChoice personality;  // this board's own: what one board holds never reaches the next
};

// The personality an application download gives board `number`: the identity request that names
// this board (or all boards of its type), else the library's identity to match or keep.
void ChoosePersonality(const Run& run, Download& download, std::uint8_t number) {
  if (download.kind != PassKind::kApplication) return;
  using enum PersonalityMode;
  if (const auto identity = FindIdentityForType(run.identity, download.request.boardType, number))
    download.personality = {PERSONALITY_NEW, *identity};
  else
    download.personality = {download.file.own ? PERSONALITY_KEEP : PERSONALITY_VERIFY,
                            run.libraryPersonality};
}

// A pass's end as the run counts it: a board the LIF has no image for got nothing, which is no
// failure for a request that asks first (the LIF decides what such a run updates) but is for a
// board the operator named; a refused image has failed.
UpdateResult CountedAs(const PassResult& result, bool askFirst) {
  if (const auto* update = std::get_if<UpdateResult>(&result)) return *update;
  const bool skipped = std::get<PassStop>(result) == PassStop::kNotInLif && askFirst;
  return skipped ? UpdateResult::UPDATE_NOT_NEEDED : UpdateResult::UPDATE_ERROR;
}

void LogOutcome(Run& run, const std::string& command, std::string_view outcome) {
  if (run.state.logEnabled && run.state.log)
    WriteLogLine(*run.state.log, command + std::string(outcome));
}

// How a board's download ended, as the trace names it.
std::string_view ResultWord(UpdateResult result, bool absent) {
  if (absent) return "not-present";
  switch (result) {
    case UPDATE_OK:
      return "ok";
    case UPDATE_NOT_NEEDED:
      return "not-needed";
    case UPDATE_NO_CONNECT:
    case UPDATE_NOT_PRESENT:
      return "no-connect";
    case UPDATE_FAILED:
      return "stalled";
    case UPDATE_ERROR:
    case UPDATE_INTERRUPTED:
      break;
  }
  return "error";
}

void PrintLines(Console& console, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    console.Print(line);
    console.Print("\n");
  }
}

// One board: the COMMAND line, the download, and where its outcome goes. `allBoards`: the request
// names every board of its type (/S0, the defaults), so a slot the library says is empty holds no
// board to update, and that is no failure.
void DownloadOneBoard(Run& run, Download& download, std::uint8_t number, bool allBoards,
                      const std::string& command) {
  run.console.Print(command);
  run.console.Print("\n");
  const bool boot = download.kind == PassKind::kBoot;
  run.boardInProgress =
      BoardInProgress{BoardLabel(download.request.boardType, number), boot,
                      boot ? std::string()
                           : RewriteCommand(run.settings, download.request, number,
                                            download.personality.NewValue())};
  TraceBoardBegin(run, run.boardInProgress->board, command);
  const ComLine line = run.Line();
  const BoardSlot board{download.request.boardType, number};
  const PassPlan plan{download.request.verifyFirst,
                      run.settings.personalityCheck ? IdentityCheck::kOn : IdentityCheck::kOff,
                      run.settings.blockSize};
  const UpdateResult result =
      CountedAs(boot ? UpdateBootCode(line, board, download.file, plan)
                     : UpdateApplication(line, board, download.file, download.personality, plan),
                plan.askFirst);
  // Asked to stop while this board was written: the end of the run tells what it left.
  if (run.StopRequested() && result != UPDATE_OK && result != UPDATE_NOT_NEEDED) {
    TraceBoardEnd(run, run.boardInProgress->board, "interrupted");
    return;
  }
  const BoardInProgress written = std::move(*run.boardInProgress);
  run.boardInProgress.reset();
  const bool absent = result == UPDATE_NOT_PRESENT && allBoards;
  TraceBoardEnd(run, written.board, ResultWord(result, absent));
  if (result == UPDATE_OK) {
    run.summary += command;
    run.summary += "\r\n";
  } else if (result == UPDATE_NOT_NEEDED) {
    LogOutcome(run, command,
               boot ? "not needed. Skipping board." : " not needed.  Skipping board.");
  } else if (absent) {
    run.console.Printf("Board '%s' is not present: the library has no board in that slot.\n",
                       written.board.c_str());
    LogOutcome(run, command,
               boot ? "not present. Skipping board." : " not present.  Skipping board.");
  } else {
    LogOutcome(run, command, boot ? "failed. Skipping board." : " failed.");
    ++run.failedCommands;
    if (result == UPDATE_FAILED && !boot)
      PrintLines(run.console, RewriteAdvice(written.board, written.rewrite));
  }
}

std::string CommandLine(const Download& download, const std::string& fileName, char letter,
                        std::uint8_t number, bool allBoards) {
  const std::string file = VisibleText(fileName);
  if (download.kind == PassKind::kBoot) {
    if (allBoards)
      return Format("COMMAND: Boot Download[%s] -> Board '%c%d' ", file.c_str(), letter, number);
    return Format("COMMAND: Boot Download[%s] -> Board '%c' ", file.c_str(), letter);
  }
  if (allBoards)
    return Format("COMMAND: Application Download[%s] -> Board '%c%d'", file.c_str(), letter,
                  number);
  const std::optional<std::uint16_t> identity = download.personality.NewValue();
  std::string command =
      identity ? Format("COMMAND: Application Download[%s], Identity[0x%x] -> Board '%c",
                        file.c_str(), static_cast<unsigned>(*identity), letter)
               : Format("COMMAND: Application Download[%s] -> Board '%c", file.c_str(), letter);
  if (number != 0) command += std::to_string(number);
  return command + "'";
}

// The request's file was there when the run began and cannot be read now: each board the request
// names fails, and the run goes on with the next request.
void SkipRequest(Run& run, const Download& download, const std::string& file, char letter,
                 std::uint8_t count) {
  const bool allBoards = count != 0 && download.request.boardNumber == 0;
  const std::uint8_t first = allBoards ? 1 : download.request.boardNumber;
  const std::uint8_t last = allBoards ? count : download.request.boardNumber;
  const bool boot = download.kind == PassKind::kBoot;
  for (unsigned board = first; board <= last; ++board) {
    const auto number = static_cast<std::uint8_t>(board);
    run.console.Printf("Error: Skipping board '%s': its file could not be read.\n",
                       BoardLabel(download.request.boardType, number).c_str());
    LogOutcome(run, CommandLine(download, file, letter, number, allBoards),
               boot ? "failed. Skipping board." : " failed.");
    ++run.failedCommands;
  }
}

Step RunPass(Run& run, PassKind kind) {
  const BoardTargetList& list = kind == PassKind::kBoot ? run.boot : run.application;
  if (list.count == 0) return Step::kGoOn;
  PrintPassHeading(run.console, kind);

  for (std::uint32_t i = 0; i < list.count; ++i) {
    // Asked to stop: no further board is begun; the end of the run says what was left.
    if (run.StopRequested()) return Step::kEndFailure;
    const BoardTarget& request = list.entries[i];
    const bool ownFile = !request.ownFile.empty();
    const std::string& file = ownFile ? request.ownFile : run.settings.lifFileName;

    Download download{kind, request, {{}, ownFile}, {}};
    char letter = ' ';
    std::uint8_t count = 0;
    GetBoardLetter(request.boardType, letter);
    GetBoardCount(request.boardType, count);

    std::vector<std::uint8_t> contents;
    if (!ReadRequestFile(run, file, ownFile, contents)) {
      SkipRequest(run, download, file, letter, count);  // it fails on its own
      continue;
    }
    download.file.bytes = contents;

    if (count == 0 || request.boardNumber != 0) {
      ChoosePersonality(run, download, request.boardNumber);
      DownloadOneBoard(run, download, request.boardNumber, false,
                       CommandLine(download, file, letter, request.boardNumber, false));
      continue;
    }
    for (std::uint8_t board = 1; board <= count; ++board) {
      if (run.StopRequested()) return Step::kEndFailure;
      ChoosePersonality(run, download, board);
      DownloadOneBoard(run, download, board, true,
                       CommandLine(download, file, letter, board, true));
    }
  }
  return Step::kGoOn;
}

}  // namespace

void PrintPassHeading(Console& console, PassKind kind) {
  if (kind == PassKind::kBoot) {
    console.Printf("\nPerforming Boot Code Downloads\n");
    console.Printf("------------------------------\n");
  } else {
    console.Printf("\nPerforming Application Code Downloads\n");
    console.Printf("-------------------------------------\n");
  }
}

Step RunBootPass(Run& run) {
  return RunPass(run, PassKind::kBoot);
}

Step RunApplicationPass(Run& run) {
  return RunPass(run, PassKind::kApplication);
}

}  // namespace dl
