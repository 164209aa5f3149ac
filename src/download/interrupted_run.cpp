#include "download/interrupted_run.h"

#include <string>
#include <vector>

#include "console/log_file.h"
#include "download/rewrite_advice.h"

namespace dl {

namespace {

// A stopped run ends with the shell's code for a process a signal ended: 128 plus its number.
constexpr int kSignalExitBase = 128;

std::vector<std::string> Account(Run& run, int signal) {
  const std::string cause = run.platform.system.StopSignalName(signal);
  std::vector<std::string> lines;
  if (!run.boardInProgress) {
    lines.push_back(Format("Interrupted by %s; no board was being written.", cause.c_str()));
  } else {
    const BoardInProgress& board = *run.boardInProgress;
    lines.push_back(
        Format("Interrupted by %s while board '%s' was being written: its %s did not "
               "finish.",
               cause.c_str(), board.board.c_str(), board.boot ? "boot code download" : "download"));
    if (board.boot) {
      lines.push_back(
          Format("Board '%s' may hold part of its new boot code: write its boot code "
                 "again before the library is restarted.",
                 board.board.c_str()));
    } else {
      for (std::string& line : RewriteAdvice(board.board, board.rewrite))
        lines.push_back(std::move(line));
    }
  }
  // A board may be in the middle of a download, where any text would be taken for image bytes.
  lines.push_back(
      "Nothing more was sent to the library, nor \"SS 0\" and the Run command if they had not "
      "gone yet. Run download again to carry out what is left.");
  return lines;
}

}  // namespace

int ReportInterruption(Run& run, int signal) {
  const std::vector<std::string> lines = Account(run, signal);
  for (const std::string& line : lines) {
    run.console.Print(line);
    run.console.Print("\n");
  }
  if (run.state.logEnabled && run.state.log) {
    for (const std::string& line : lines)
      WriteLogLine(*run.state.log, line);
  }
  return kSignalExitBase + signal;
}

}  // namespace dl
