#include "survey/library_survey.h"

#include <memory>

#include "console/visible_text.h"
#include "monitor/board_identity.h"
#include "monitor/library_attach.h"
#include "monitor/library_commands.h"
#include "survey/board_reading.h"
#include "survey/line_watch.h"
#include "survey/message_log.h"
#include "survey/printable_text.h"

namespace dl {

namespace {

// One survey's line: the platform's clock and port, and a console that keeps what the serial and
// monitor code say.
struct SurveyLine {
  SurveyLine(platform::Platform& platform, WireTrace* trace)
      : messages(), console(messages), line{platform.clock, console, port, trace} {}

  MessageLog messages;
  Console console;
  std::unique_ptr<platform::SerialPort> port;
  LineWatch* watch = nullptr;  // the port, watched; set once it is open
  ComLine line;

  bool Stopped() const { return line.clock.StopSignal() != 0; }
  // What has been recorded so far goes to the trace file, so that a survey that is killed leaves
  // a trace up to its last step.
  void WriteOutTrace() const {
    if (line.trace != nullptr) line.trace->Flush();
  }
};

// Ends the survey at `failure`: what the step itself said, kept with our sentence. The sentence
// is shown once, with the table (or in the document).
void Fail(Survey& survey, Console& progress, SurveyLine& s, SurveyFailure failure,
          std::string outcome, std::string message) {
  survey.failure = failure;
  survey.failureMessage = std::move(message);
  survey.failureDetails = s.messages.Take();
  progress.Print(outcome + "\n");
  progress.Print(survey.failureDetails);
}

// What the progress line says while it waits on a quiet line.
std::string QuietNotice() {
  return Format("no answer yet, waiting %u s at the most... ", SurveyQuietBoundSeconds());
}

// The boards a request to stop kept the survey from.
void NotAsked(Survey& survey, const std::vector<BoardSlot>& slots) {
  for (const BoardSlot slot : slots) {
    BoardFacts facts;
    facts.type = slot.type;
    facts.number = slot.number;
    survey.boards.push_back(std::move(facts));
  }
}

void ReadSerialNumber(Survey& survey, Console& progress, SurveyLine& s) {
  progress.Print("Reading the serial number... ");
  LibraryFacts& library = survey.library;
  QueryVersion(s.line, library.serialNumber, library.prefix);
  library.unlearnReason =
      DecideUnlearn(s.console, library.serialNumber, library.prefix, library.unlearnRead);
  s.messages.Take();
  if (s.Stopped()) {
    library.serialNumberCutShort = true;
    progress.Print("interrupted\n");
    return;
  }
  progress.Print(library.serialNumber.empty() ? std::string("none came")
                                              : PrintableText(library.serialNumber));
  progress.Print("\n");
}

// A main board that stays quiet on a line where something else answered.
bool AttachAfterRestart(Survey& survey, Console& progress, SurveyLine& s) {
  progress.Print("the main board did not answer; restarting the library... ");
  if (!RebootLibrary(s.line)) {
    if (s.Stopped()) return false;
    Fail(survey, progress, s, SurveyFailure::kAttach, "it did not greet",
         "The main board did not answer, and the library did not greet after its restart.");
    return false;
  }
  survey.library.rebooted = true;
  progress.Print("it greeted; connecting the main board again... ");
  // The restart's greeting is the library's, not the main board's: only its answer attaches.
  if (!ConnectMainBoard(s.line)) {
    if (s.Stopped()) return false;
    Fail(survey, progress, s, SurveyFailure::kAttach, "it did not answer",
         "The library greeted after its restart, but its main board still did not answer.");
    return false;
  }
  s.messages.Take();
  survey.library.attached = true;
  progress.Print("it answered\n");
  return true;
}

bool Attach(Survey& survey, Console& progress, SurveyLine& s, bool reboot) {
  progress.Print("Attaching to the library... ");
  if (ConnectMainBoard(s.line)) {
    s.messages.Take();
    survey.library.attached = true;
    progress.Print("the main board answered\n");
    return true;
  }
  if (s.Stopped()) return false;
  // Not a byte since the port was opened: no library is listening, and a restart would only send
  // "reboot" into an empty line.
  if (s.watch->BytesReceived() == 0) {
    Fail(survey, progress, s, SurveyFailure::kAttach, "nothing came back",
         "Nothing came back on " + VisibleText(survey.device) +
             ": is the library cabled to this port and switched on?");
    return false;
  }
  if (!reboot) {
    Fail(survey, progress, s, SurveyFailure::kAttach, "the main board did not answer",
         "The main board did not answer; the library was not restarted (--reboot restarts it).");
    return false;
  }
  return AttachAfterRestart(survey, progress, s);
}

bool ReadIdentity(Survey& survey, Console& progress, SurveyLine& s) {
  progress.Print("Reading the library's identity... ");
  s.watch->WatchForQuiet(QuietNotice());
  std::uint16_t identity = 0;
  const LibraryId read = GetLibId(s.line, identity, MemReadMode::kStopAtFailure);
  s.watch->StopWatching();
  if (read == LibraryId::kRead) {
    s.messages.Take();
    survey.library.identity = identity;
    progress.Printf("0x%04X\n", static_cast<unsigned>(identity));
    return true;
  }
  // The display board may still hold the line (it greeted, then its memory did not answer, or
  // the library still tries its slot): the line goes back to the library before anything else.
  DisconnectAfterQuiet(s.line, kDisconnectLimitMs);
  if (s.Stopped()) {
    progress.Print("interrupted\n");
    return false;
  }
  if (read == LibraryId::kNoConnect) {
    Fail(survey, progress, s, SurveyFailure::kIdentity, "the display board did not answer",
         "The display board did not answer its connect, so the library's identity (its "
         "personality) could not be read.");
  } else {
    Fail(survey, progress, s, SurveyFailure::kIdentity, "unreadable",
         "The display board answered, but its personality (the library's identity) could not be "
         "read.");
  }
  return false;
}

std::string Outcome(const BoardFacts& facts) {
  switch (facts.presence) {
    case Presence::kNotAsked:
      return "interrupted";
    case Presence::kAbsent:
      return "absent";
    case Presence::kPresent:
      break;
  }
  if (facts.Complete()) return "read";
  if (!facts.interrupted.empty())
    return "interrupted while its " + ReadingTitle(facts.interrupted.front()) + " was read";
  return "its " + ReadingTitle(facts.unreadable.front()) + " could not be read";
}

// How a board's reading ended, as the trace names it.
const char* TraceResult(const BoardFacts& facts) {
  if (facts.presence == Presence::kNotAsked) return "interrupted";
  if (facts.presence == Presence::kAbsent) return "absent";
  if (facts.Complete()) return "read";
  return facts.interrupted.empty() ? "unreadable" : "interrupted";
}

void ReadBoards(Survey& survey, Console& progress, SurveyLine& s,
                const std::vector<BoardSlot>& slots) {
  for (const BoardSlot slot : slots) {
    // Asked to stop: the boards not yet read stay not asked, and nothing more goes out.
    if (s.Stopped()) {
      NotAsked(survey, {slot});
      continue;
    }
    const std::string name = BoardName(slot.type, slot.number);
    progress.Print("Reading board " + name + " (" + BoardKindName(slot.type) + ")... ");
    if (s.line.trace != nullptr) s.line.trace->Event("board-begin", "board=" + name);
    s.watch->WatchForQuiet(QuietNotice());
    BoardFacts facts = ReadBoard(s.line, slot);
    facts.wentQuiet = s.watch->StopWatching();
    s.messages.Take();
    progress.Print(Outcome(facts) + "\n");
    if (s.line.trace != nullptr)
      s.line.trace->Event("board-end", "board=" + name + " result=" + TraceResult(facts));
    s.WriteOutTrace();
    survey.boards.push_back(std::move(facts));
  }
}

// The library goes back to work as after a download. Asked to stop, nothing goes out: what was
// not sent is never reported as sent.
void Close(Survey& survey, Console& progress, SurveyLine& s, bool runCommand) {
  if (s.Stopped()) return;
  survey.ss0Sent = SendSS0(s.line);
  if (runCommand && survey.ss0Sent) survey.runSent = SendRun(s.line);
  if (!survey.ss0Sent) {
    progress.Print("\"SS 0\" and the Run command could not be sent.\n");
  } else if (!runCommand) {
    progress.Print("Sent \"SS 0\"; the Run command was left out.\n");
  } else if (survey.runSent) {
    progress.Print("Sent \"SS 0\" and the Run command.\n");
  } else {
    progress.Print("Sent \"SS 0\"; the Run command could not be sent.\n");
  }
}

// Before the library was attached: nothing to send it back to work, only the port to close.
Survey EndEarly(Survey& survey, SurveyLine& s, const std::vector<BoardSlot>& notAsked) {
  NotAsked(survey, notAsked);
  s.WriteOutTrace();
  CloseComPort(s.line);
  return std::move(survey);
}

}  // namespace

Survey SurveyLibrary(platform::Platform& platform, Console& progress, const SurveyRequest& request,
                     WireTrace* trace) {
  Survey survey;
  survey.port = request.port;
  survey.device = request.port ? platform.serial.DeviceName(*request.port) : request.device;
  SurveyLine s(platform, trace);

  progress.Print("Opening " + PortTitle(survey) + "... ");
  std::unique_ptr<platform::SerialPort> opened =
      OpenComDevice(s.console, platform, survey.device, trace);
  if (!opened) {
    Fail(survey, progress, s, SurveyFailure::kPort, "failed", "The port could not be opened.");
    return survey;
  }
  auto watch = std::make_unique<LineWatch>(std::move(opened), platform.clock, progress);
  s.watch = watch.get();
  s.port = std::move(watch);
  progress.Print("open\n");

  ReadSerialNumber(survey, progress, s);
  if (s.Stopped()) return EndEarly(survey, s, request.boards);
  if (!Attach(survey, progress, s, request.reboot)) {
    if (!s.Stopped()) return EndEarly(survey, s, {});
    progress.Print("interrupted\n");
    return EndEarly(survey, s, request.boards);
  }
  s.WriteOutTrace();
  // From here on only memory bytes are asked for: a silent board is found out in seconds.
  SetComReadTimeout(s.line, kSurveyReadTimeoutMs);
  if (ReadIdentity(survey, progress, s)) {
    s.WriteOutTrace();
    ReadBoards(survey, progress, s, request.boards);
  } else if (s.Stopped()) {
    NotAsked(survey, request.boards);
  }
  Close(survey, progress, s, request.runCommand);
  CloseComPort(s.line);
  return survey;
}

}  // namespace dl
