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

// One board of the library: its kind and, for a drive sled, its number (1 to 6; 0 otherwise).
struct BoardSlot {
  BoardTypeId type = BOARD_NONE;
  std::uint8_t number = 0;
  friend bool operator==(const BoardSlot&, const BoardSlot&) = default;
};

// A board as the table and the document name it: "M", "S3".
std::string BoardName(BoardTypeId type, std::uint8_t number);
// Its kind in words, as the catalogue names it: "main", "drivsled".
std::string BoardKindName(BoardTypeId type);

// The step at which a library could not be contacted; the survey ends there with exit code 1.
enum class SurveyFailure {
  kNone,
  kPort,      // the port could not be opened
  kAttach,    // the main board did not answer (or the library did not come back from a restart)
  kIdentity,  // the display board's personality could not be read
};

// What a board's readings mean for a download of the LIF.
enum class LifVerdict {
  kCurrent,   // its application version text equals the LIF's revision text: skipped
  kUpdate,    // it differs: the image would be downloaded
  kNotInLif,  // the LIF holds no image for this kind of board
  kRefused,   // the LIF's image for it would be refused (the reason says why)
  kUnknown,   // its application version could not be read
  kAbsent,    // the board did not answer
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
  bool present = false;
  BoardReadings readings;
  std::vector<std::string> unreadable;  // readings that failed (at most one: the board is left)
  std::vector<std::string> notRead;     // readings not asked for after that failure
  struct Lif {
    LifVerdict verdict = LifVerdict::kUnknown;
    std::string revision;  // the LIF's revision text for the board; empty when it has none
    std::string reason;    // for kRefused: the pass's words
  };
  std::optional<Lif> lif;  // only with a LIF that fits the library

  bool Complete() const { return present && unreadable.empty() && notRead.empty(); }
};

struct LibraryFacts {
  std::string serialNumber;                    // empty when none came
  std::string prefix;                          // empty when none came
  UnlearnState unlearnRead = UNLEARN_UNKNOWN;  // the decision the serial number and prefix give
  bool attached = false;
  bool rebooted =
      false;  // restarted because the operator asked for it and the main board was quiet
  std::optional<std::uint16_t> identity;
};

struct LifFacts {
  std::string file;
  bool fits = false;
  std::string problem;  // why not, in the download's words
};

struct Survey {
  std::uint8_t port = 1;
  std::string device;
  LibraryFacts library;
  std::optional<LifFacts> lif;
  std::vector<BoardFacts> boards;
  SurveyFailure failure = SurveyFailure::kNone;
  std::string failureMessage;  // our own sentence
  std::string failureDetails;  // what the failing step said, as it said it
  bool runSent = false;        // the Run command went out at the end
};

// The exit codes.
inline constexpr int SURVEY_COMPLETE = 0;      // every present board was read
inline constexpr int SURVEY_NO_LIBRARY = 1;    // the library could not be contacted (or bad usage)
inline constexpr int SURVEY_BOARD_UNREAD = 2;  // a present board could not be read completely
inline constexpr int SURVEY_INTERRUPTED_BASE = 128;  // plus the signal that asked us to stop

int SurveyExitCode(const Survey& survey);

}  // namespace dl
