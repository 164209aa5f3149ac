// What one survey learns of a library, kept apart from how it is shown: the table on the console
// and the JSON document are both made from these facts alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lif/board_types.h"
#include "monitor/library_info.h"

namespace dl {

// A board as the table and the document name it: "M", "S3".
std::string BoardName(BoardTypeId type, std::uint8_t number);
// Its kind in words, as the catalogue names it: "main", "drivsled".
std::string BoardKindName(BoardTypeId type);

// The step at which the survey ended without reading the boards; the exit code is then 1.
enum class SurveyFailure {
  kNone,
  kPort,      // the port could not be opened
  kAttach,    // the main board did not answer (also not after a restart), or nothing came back
  kIdentity,  // the display board's personality could not be read
};

// What a board's readings mean for a download of the LIF (the download with only the LIF named:
// every board, each asked first whether it needs the image).
enum class LifVerdict {
  kCurrent,    // its application version text equals the LIF's revision text: skipped
  kUpdate,     // it differs: the image would be downloaded
  kDowngrade,  // ... and the LIF's revision is older than the board's version
  kNotInLif,   // the LIF holds no image for this kind of board
  kRefused,    // the LIF's image for it would be refused (the reason says why)
  kUnknown,    // its application version could not be read (or the survey never came to it)
  kAbsent,     // the board did not answer
};

// Whether the survey found the board.
enum class Presence {
  kNotAsked,  // a request to stop came before the survey came to it, or while it connected
  kPresent,
  kAbsent,
};

// One reading of a board; nothing when it could not be read (or was not asked for).
struct BoardReadings {
  std::optional<std::string> bootVersion;  // the 9 bytes as read, NULs included
  std::optional<std::string> applicationVersion;
  std::optional<std::uint16_t> bootPersonality;
  std::optional<std::uint16_t> applicationPersonality;
};

// The names of the readings, in the order they are asked for and as the document names them.
inline constexpr const char* kReadingApplicationVersion = "applicationVersion";
inline constexpr const char* kReadingBootVersion = "bootVersion";
inline constexpr const char* kReadingApplicationPersonality = "applicationPersonality";
inline constexpr const char* kReadingBootPersonality = "bootPersonality";

// A reading's name as a sentence says it: "application version", "boot personality".
std::string ReadingTitle(const std::string& name);

struct BoardFacts {
  BoardTypeId type = BOARD_NONE;
  std::uint8_t number = 0;
  Presence presence = Presence::kNotAsked;
  // The line stayed quiet for a whole read request while the board was asked: for an absent
  // board, its slot said nothing at all instead of refusing the connect.
  bool wentQuiet = false;
  BoardReadings readings;
  std::vector<std::string> unreadable;   // readings that failed (at most one: the board is left)
  std::vector<std::string> interrupted;  // the reading a request to stop cut short (at most one)
  std::vector<std::string> notRead;      // readings not asked for after either
  struct Lif {
    LifVerdict verdict = LifVerdict::kUnknown;
    std::string revision;  // the LIF's revision text for the board; empty when it has none
    std::string reason;    // for kRefused: the download's words
    // What a download that names this board without a new identity for it would say of the LIF's
    // identity record where it refuses the image for it; empty when it would not.
    std::string refusedWhenNamed;
    std::size_t imageBytes = 0;  // the image the download would send
  };
  std::optional<Lif> lif;  // only with a LIF that fits the library

  bool Present() const { return presence == Presence::kPresent; }
  bool Complete() const {
    return Present() && unreadable.empty() && interrupted.empty() && notRead.empty();
  }
};

struct LibraryFacts {
  std::string serialNumber;           // empty when none came
  std::string prefix;                 // empty when none came
  bool serialNumberCutShort = false;  // a request to stop came while they were asked
  // The decision the serial number and prefix give, and why.
  UnlearnState unlearnRead = UnlearnState::UNLEARN_UNKNOWN;
  UnlearnReason unlearnReason = UnlearnReason::kNoSerialNumber;
  bool attached = false;  // the main board answered
  bool rebooted =
      false;  // restarted because the operator asked for it and the main board was quiet
  std::optional<std::uint16_t> identity;
};

// How long a download of the LIF with only the LIF named would take with this library.
struct DownloadEstimate {
  std::size_t boards = 0;   // the boards it would write
  std::uint64_t bytes = 0;  // their images
  double seconds = 0;       // the whole run, at 38400 bit/s with its fixed waits
};

struct LifFacts {
  std::string file;
  bool fits = false;
  std::string problem;  // why not, in the download's words
  // The download's words for every board a run naming it without a new identity would refuse
  // for the identity record (the same for every board); empty when it would refuse none.
  std::string refusedWhenNamed;
  std::optional<DownloadEstimate> estimate;  // when it fits
};

struct Survey {
  std::optional<std::uint8_t> port;  // COM<n>; nothing when the device was named directly
  std::string device;
  LibraryFacts library;
  std::optional<LifFacts> lif;
  std::vector<BoardFacts> boards;
  SurveyFailure failure = SurveyFailure::kNone;
  std::string failureMessage;  // our own sentence
  std::string failureDetails;  // what the failing step said, as it said it
  bool ss0Sent = false;        // "SS 0" went out at the end
  bool runSent = false;        // the Run command went out at the end
  int stopSignal = 0;          // the request to stop that ended the survey early, or 0
  std::string stopSignalName;  // as the system names it
};

// The exit codes.
inline constexpr int SURVEY_COMPLETE = 0;      // every present board was read
inline constexpr int SURVEY_NO_LIBRARY = 1;    // the library could not be surveyed (or bad usage)
inline constexpr int SURVEY_BOARD_UNREAD = 2;  // a present board could not be read completely
inline constexpr int SURVEY_INTERRUPTED_BASE = 128;  // plus the signal that asked us to stop

int SurveyExitCode(const Survey& survey);

// The port as the progress and the table name it: "COM3 (/dev/ttyUSB0)", or the device alone
// when it was named directly.
std::string PortTitle(const Survey& survey);

}  // namespace dl
