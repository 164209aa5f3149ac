#include "survey/library_survey.h"

#include <memory>

#include "monitor/board_identity.h"
#include "monitor/library_attach.h"
#include "monitor/library_commands.h"
#include "survey/board_reading.h"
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
  ComLine line;
};

// Ends the survey at `failure`: what the step itself said, then our sentence.
void Fail(Survey& survey, Console& progress, SurveyLine& s, SurveyFailure failure,
          std::string message) {
  survey.failure = failure;
  survey.failureMessage = std::move(message);
  survey.failureDetails = s.messages.Take();
  progress.Print("failed\n");
  progress.Print(survey.failureDetails);
  progress.Print(survey.failureMessage);
  progress.Print("\n");
}

void ReadSerialNumber(Survey& survey, Console& progress, SurveyLine& s) {
  progress.Print("Reading the serial number... ");
  LibraryFacts& library = survey.library;
  GetLibraryInfo(s.line, library.serialNumber, library.prefix, library.unlearnRead);
  s.messages.Take();
  progress.Print(library.serialNumber.empty() ? std::string("none came")
                                              : PrintableText(library.serialNumber));
  progress.Print("\n");
}

bool Attach(Survey& survey, Console& progress, SurveyLine& s, bool reboot) {
  progress.Print("Attaching to the library... ");
  if (ConnectMainBoard(s.line)) {
    s.messages.Take();
    survey.library.attached = true;
    progress.Print("the main board answered\n");
    return true;
  }
  if (!reboot) {
    Fail(survey, progress, s, SurveyFailure::kAttach,
         "The main board did not answer; the library was not restarted (--reboot restarts it).");
    return false;
  }
  progress.Print("the main board did not answer; restarting the library... ");
  if (!RebootLibrary(s.line)) {
    Fail(survey, progress, s, SurveyFailure::kAttach,
         "The main board did not answer, and the library did not greet after its restart.");
    return false;
  }
  s.messages.Take();
  survey.library.attached = true;
  survey.library.rebooted = true;
  progress.Print("it greeted again\n");
  return true;
}

bool ReadIdentity(Survey& survey, Console& progress, SurveyLine& s) {
  progress.Print("Reading the library's identity... ");
  std::uint16_t identity = 0;
  if (GetLibId(s.line, identity) != LIBRARY_ID_OK) {
    Fail(survey, progress, s, SurveyFailure::kIdentity,
         "The library's identity (the display board's personality) could not be read.");
    return false;
  }
  s.messages.Take();
  survey.library.identity = identity;
  progress.Printf("0x%04X\n", static_cast<unsigned>(identity));
  return true;
}

void ReadBoards(Survey& survey, Console& progress, SurveyLine& s,
                const std::vector<BoardSlot>& slots) {
  for (const BoardSlot slot : slots) {
    progress.Print("Reading board " + BoardName(slot.type, slot.number) + " (" +
                   BoardKindName(slot.type) + ")... ");
    BoardFacts facts = ReadBoard(s.line, slot);
    s.messages.Take();
    if (!facts.present) {
      progress.Print("absent\n");
    } else if (facts.Complete()) {
      progress.Print("read\n");
    } else {
      progress.Print("its " + ReadingTitle(facts.unreadable.front()) + " could not be read\n");
    }
    survey.boards.push_back(std::move(facts));
  }
}

// The library goes back to work as after a download.
void Close(Survey& survey, Console& progress, SurveyLine& s, bool runCommand) {
  SendSS0(s.line);
  if (runCommand) SendRun(s.line);
  survey.runSent = runCommand;
  progress.Print(runCommand ? "Sent \"SS 0\" and the Run command.\n"
                            : "Sent \"SS 0\"; the Run command was left out.\n");
}

}  // namespace

Survey SurveyLibrary(platform::Platform& platform, Console& progress, const SurveyRequest& request,
                     WireTrace* trace) {
  Survey survey;
  survey.port = request.port;
  survey.device = platform.serial.DeviceName(request.port);
  SurveyLine s(platform, trace);

  progress.Printf("Opening COM%u", static_cast<unsigned>(request.port));
  progress.Print(" (" + survey.device + ")... ");
  if (OpenComPort(s.line, platform, request.port) != 0) {
    Fail(survey, progress, s, SurveyFailure::kPort, "The port could not be opened.");
    return survey;
  }
  progress.Print("open\n");

  ReadSerialNumber(survey, progress, s);
  if (!Attach(survey, progress, s, request.reboot)) {
    CloseComPort(s.line);
    return survey;
  }
  // From here on only memory bytes are asked for: a silent board is found out in seconds.
  SetComReadTimeout(s.line, kSurveyReadTimeoutMs);
  if (ReadIdentity(survey, progress, s)) ReadBoards(survey, progress, s, request.boards);
  Close(survey, progress, s, request.runCommand);
  CloseComPort(s.line);
  return survey;
}

}  // namespace dl
