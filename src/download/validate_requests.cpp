/*
 * Checks the request lists once the command line is read. With no LIF file, at least one
 * application request is needed, and each boot and application request needs its own file. With a
 * LIF file and no application request, the default requests are applied. Download-bound identity
 * changes need a matching application request, and all requests of a multi-board type in one list
 * must name the same image.
 */
#include "download/validate_requests.h"

#include <cctype>

namespace dl {

namespace {

char LetterOf(BoardTypeId type) {
  char letter = ' ';
  GetBoardLetter(type, letter);
  return letter;
}

bool IsMultiBoardType(BoardTypeId type) {
  std::uint8_t count = 0;
  GetBoardCount(type, count);
  // Only a count above zero marks a multi-board type; types with count 0 skip the image check in
  // AllImagesAgree.
  return count > 0;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // Names are compared byte by byte through std::tolower, so "Appl.BIN" and "appl.bin" match,
    // while names of different lengths never do.
    if (std::tolower(x) != std::tolower(y)) return false;
  }
  return true;
}

// Every request of a multi-board type must load the same image: all from the LIF file, or all
// from one own file (names compared without regard to case).
bool ImagesAgree(const BoardTargetList& list, BoardTypeId type) {
  const BoardTarget* first = nullptr;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const BoardTarget& entry = list.entries[i];
    if (entry.boardType != type) continue;
    if (first == nullptr) {
      first = &entry;
    } else if (!SameNameIgnoringCase(first->ownFile, entry.ownFile)) {  // empty: the LIF file
      return false;
    }
  }
  return true;
}

bool AllImagesAgree(const BoardTargetList& list) {
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const BoardTypeId type = list.entries[i].boardType;
    // A type that appears several times is checked once per entry, with the same result each time.
    if (IsMultiBoardType(type) && !ImagesAgree(list, type)) return false;
  }
  return true;
}

// Requests without a file of their own need the LIF file; every one is reported.
bool ReportRequestsWithoutFile(Console& console, const BoardTargetList& list, const char* format) {
  bool missing = false;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    if (!list.entries[i].ownFile.empty()) continue;
    console.Printf(format, LetterOf(list.entries[i].boardType));
    missing = true;
  }
  return missing;
}

}  // namespace

Step ValidateRequests(Run& run) {
  Console& console = run.console;
  const bool haveLifFile = !run.settings.lifFileName.empty();

  if (!haveLifFile && run.application.count == 0) {
    console.Printf("Error: No filename specifier provided.\n");
    return Step::kEndFailure;
  }
  // The defaults go in before the checks below, so the identity and image checks cover them too.
  if (haveLifFile && run.application.count == 0)
    ApplyDefaultRequests(run.application, run.identity);

  if (!haveLifFile) {
    // Both lists are reported before the run fails, so the operator sees every missing file at
    // once.
    const bool bootMissing = ReportRequestsWithoutFile(
        console, run.boot, "Error: No file specified for '%c' Boot image download.\n");
    const bool applicationMissing = ReportRequestsWithoutFile(
        console, run.application,
        "Error: No file specified for '%c' Application image download.\n");
    if (bootMissing || applicationMissing) return Step::kEndFailure;
  }

  // A download-bound identity is given by the board's application download, so that download
  // must be asked for.
  for (std::uint32_t i = 0; i < run.identity.count; ++i) {
    const BoardTarget& request = run.identity.entries[i];
    if (!request.downloadBound) continue;
    // For example, an identity request for S3 goes on only if IsDuplicateTarget finds S3 in the
    // application list.
    if (IsDuplicateTarget(run.application, request.boardType, request.boardNumber)) continue;
    const char letter = LetterOf(request.boardType);
    if (request.boardNumber != 0) {
      console.Printf("Error: No filename download specifier for '%c%d' personality change.\n",
                     letter, request.boardNumber);
    } else {
      console.Printf("Error: No filename download specifier for '%c' personality change.\n",
                     letter);
    }
    return Step::kEndFailure;
  }

  if (!AllImagesAgree(run.boot)) {
    console.Printf("Error: More than one boot image specified for a multi-board type.\n");
    return Step::kEndFailure;
  }
  if (!AllImagesAgree(run.application)) {
    console.Printf("Error: More than one application image specified for a multi-board type.\n");
    return Step::kEndFailure;
  }
  return Step::kGoOn;
}

}  // namespace dl
