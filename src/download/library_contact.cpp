/*
 * Opens the port named in the settings, then reads the library's serial number, personality prefix
 * and unlearn state. It unlearns when that state requires it, attaches, and finally checks the
 * personality. A failure at any step ends the contact with kEndFailure, except a missing serial
 * number, which is only reported.
 */
#include "download/library_contact.h"

#include "console/visible_text.h"
#include "download/unlearn_step.h"
#include "lif/library_kind.h"
#include "monitor/board_identity.h"
#include "monitor/library_attach.h"
#include "monitor/library_commands.h"

namespace dl {

namespace {

void ReadSerialNumber(Run& run, const ComLine& line) {
  run.console.Printf("Attempting to get Library's Info...\n");
  if (GetLibraryInfo(line, run.serialNumber, run.personalityPrefix, run.unlearnState) ==
      LibraryInfo::kNoSerial) {
    run.console.Printf(
        "Library is not in Run mode yet, could not obtain serial number from Library.\n");
  } else {
    run.console.Printf("Received Library Serial Number=%s\n",
                       VisibleText(run.serialNumber).c_str());
  }
}

Step CheckLibraryIdentity(Run& run, const ComLine& line) {
  // With the check turned off, any library is accepted after the skip message.
  if (!run.settings.personalityCheck) {
    run.console.Printf("Skipping personality check.\n");
    return Step::kGoOn;
  }
  if (GetLibId(line, run.libraryPersonality) != LibraryId::kRead) {
    run.console.Printf("Error: Could not obtain personality from Library.\n");
    return Step::kEndFailure;
  }
  // A personality that is read but differs from kLibraryIdentity marks another kind of library;
  // OtherLibraryLine supplies the text printed.
  if (run.libraryPersonality != kLibraryIdentity) {
    run.console.Print(OtherLibraryLine());
    return Step::kEndFailure;
  }
  return Step::kGoOn;
}

}  // namespace

Step ContactLibrary(Run& run) {
  const ComLine line = run.Line();
  if (!OpenComPort(line, run.platform, run.settings.comPort)) return Step::kEndFailure;
  ReadSerialNumber(run, line);
  // A library that must forget what it learned is told so now, before anything is attached.
  if (run.unlearnState == UnlearnState::UNLEARN_REQUIRED) UnlearnLibrary(run, line);
  if (AttachLibrary(line) != AttachResult::kAttached) return Step::kEndFailure;
  return CheckLibraryIdentity(run, line);
}

}  // namespace dl
