// One board pulling an image from the host: it asks with send-bytes ("SB") and send-checksum
// ("SC") request lines, reads each reply exactly as the host formats it, checks the sums, stores
// the bytes at the load address and ends with the end marker ('>' and the download word).
//
// The board does not know the image size unless the scenario tells it: it keeps asking for the
// next block until the host answers with a count of 0. It takes the count the reply header
// carries, whatever it asked for (the host may cut a block at the image end or impose its own
// block size).
//
// Faults a plan may hold: silence after N requests, a request naming another board, the line
// closed after a request, and two extra requests after which the board goes on as before: one
// for bytes past the image end, one asking again what the request before it asked. Two more never
// end by themselves: a board that asks again for the same block for ever, and one that sends '#'
// marks for ever instead of its next request (a command the host types ends either).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board_id.h"
#include "board_memory.h"
#include "scenario.h"
#include "utterance.h"
#include "wire.h"

namespace dl::sim {

struct DownloadRecord {
  enum class Outcome { kRunning, kComplete, kAborted, kSilenced, kInterrupted, kHungUp };

  BoardId board;
  std::string word;  // "DL" or "DB"
  std::uint32_t loadAddress = 0;
  std::uint32_t bytes = 0;   // stored so far
  std::uint32_t blocks = 0;  // blocks stored
  std::uint32_t requests = 0;
  std::uint32_t checksumErrors = 0;
  std::uint32_t askedAgain = 0;        // requests repeated after a bad or missing reply
  std::uint32_t repeats = 0;           // requests asked again on purpose (repeat_at) and answered
  std::uint32_t repeatMismatches = 0;  // ...whose answer differed from the first one
  std::optional<std::uint32_t> beyondEndCount;  // the count the host answered past the end with
  Outcome outcome = Outcome::kRunning;
};

// What one download does, settled from the library's and the board's settings when it starts.
struct DownloadPlan {
  std::uint32_t blockSize = 0x400;
  std::optional<std::uint32_t> silentAfter;  // quiet after this many requests
  std::optional<std::uint32_t> wrongLetterAt;
  std::optional<std::uint32_t> wrongNumberAt;
  std::optional<std::uint32_t> hangUpAfter;  // the line is closed once this request is out
  std::optional<std::uint32_t> beyondEndAt;  // this request asks for bytes at beyondEndOffset
  std::uint32_t beyondEndOffset = 0;
  std::optional<std::uint32_t> repeatAt;    // this request asks again what the one before asked
  std::optional<std::uint32_t> repeatFrom;  // ...and so does every one from this on, for ever
  std::optional<std::uint32_t> hashesFrom;  // once this many requests are answered: '#' for ever
};

std::string_view OutcomeName(DownloadRecord::Outcome outcome);

// The header of a send-bytes reply is 25 characters, that of a send-checksum reply 35 with its
// line end; no block is larger than this.
inline constexpr std::uint32_t kLargestBlock = 0x100000;

class DownloadSession {
 public:
  DownloadSession(const Scenario& scenario, const DownloadPlan& plan, BoardMemory& memory,
                  DownloadRecord& record);

  // The first request; `at` is when the download command ended.
  Utterance Start(Micros at);

  struct Step {
    enum class Kind {
      kContinue,      // still downloading
      kFinished,      // over; `say` holds the last words
      kHandBackByte,  // over; the byte belongs to the command line
      kHandBackLine,  // over; `line` is a monitor command the host typed in the middle
    };
    Kind kind = Kind::kContinue;
    Utterance say;
    std::string line;
  };
  Step OnByte(std::uint8_t byte, Micros at);

  // True while the board waits for a reply and would ask again after a quiet spell.
  bool WaitingForReply() const;
  // What the board says after a quiet spell, and doing it.
  Utterance QuietPreview() const;
  Step OnQuiet();
  // True once the request after which the plan closes the line is out.
  bool HangingUp() const;
  // True while the board sends '#' marks for ever instead of asking (the library says them).
  bool Hashing() const { return state_ == State::kHashing; }

 private:
  enum class Ask { kBytes, kChecksum };
  enum class State { kAwaitReply, kHeader, kData, kTyped, kResync, kSilent, kHashing, kOver };

  struct Request {
    Ask ask = Ask::kBytes;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };

  // An extra request the board asks between two of its own.
  enum class Probe { kNone, kBeyondEnd, kRepeat };

  Utterance Issue(Request request);
  Utterance Pose(Request request);
  Utterance Say(const Request& request, std::uint32_t number) const;
  std::string OddLine(std::uint32_t number) const;
  std::string RequestLine(const Request& request, std::uint32_t number) const;
  std::string EndMarker() const;
  bool GoesSilentAt(std::uint32_t number) const;
  std::uint32_t NextAsk() const;
  Step HeaderDone();
  Step ReplyDone();
  Step ProbeDone();
  Step BadReply();
  bool TypedCommand() const;
  Step Interrupted();
  Step ChecksumMismatch();
  Step GiveUp(DownloadRecord::Outcome outcome);
  Step Finish();
  Step Next();
  Step StoredThenNext();
  std::uint32_t SumOfBlock() const;
  std::uint32_t SumOfStored(std::uint32_t count) const;
  void Store();

  const Scenario& scenario_;
  DownloadPlan plan_;
  BoardMemory& memory_;
  DownloadRecord& record_;

  State state_ = State::kAwaitReply;
  Request current_;
  std::uint32_t tries_ = 0;  // bad replies for the current block
  std::uint32_t offset_ = 0;
  std::string header_;
  std::vector<std::uint8_t> block_;
  std::uint32_t blockCount_ = 0;  // the count of the last reply header
  std::uint32_t replySum_ = 0;
  std::uint32_t checkCount_ = 0;  // what a checksum reply announced, before its bytes come
  std::uint32_t checkSum_ = 0;
  std::string typed_;
  Micros lastByte_{0};

  Probe probe_ = Probe::kNone;
  Request resume_;              // what the board asks once the probe is answered
  std::uint32_t probeSum_ = 0;  // of a probe's data bytes, which are not kept
  std::uint32_t probeGot_ = 0;
  std::uint32_t triesBeforeProbe_ = 0;
  std::uint32_t lastReplyCount_ = 0;  // the last reply taken: its count and sum
  std::uint32_t lastReplySum_ = 0;
};

}  // namespace dl::sim
