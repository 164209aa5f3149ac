// One board pulling an image from the host: it asks with send-bytes ("SB") and send-checksum
// ("SC") request lines, reads each reply exactly as the host formats it, checks the sums, stores
// the bytes at the load address and ends with the end marker ('>' and the download word).
//
// The board does not know the image size unless the scenario tells it: it keeps asking for the
// next block until the host answers with a count of 0. It takes the count the reply header
// carries, whatever it asked for (the host may cut a block at the image end or impose its own
// block size).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board_id.h"
#include "board_memory.h"
#include "scenario.h"
#include "utterance.h"
#include "wire.h"

namespace dl::sim {

struct DownloadRecord {
  enum class Outcome { kRunning, kComplete, kAborted, kSilenced, kInterrupted };

  BoardId board;
  std::string word;  // "DL" or "DB"
  std::uint32_t loadAddress = 0;
  std::uint32_t bytes = 0;   // stored so far
  std::uint32_t blocks = 0;  // blocks stored
  std::uint32_t requests = 0;
  std::uint32_t checksumErrors = 0;
  std::uint32_t askedAgain = 0;  // requests repeated after a bad or missing reply
  Outcome outcome = Outcome::kRunning;
};

std::string_view OutcomeName(DownloadRecord::Outcome outcome);

// The header of a send-bytes reply is 25 characters, that of a send-checksum reply 35 with its
// line end; no block is larger than this.
inline constexpr std::uint32_t kLargestBlock = 0x100000;

class DownloadSession {
 public:
  // `silent`: this download goes quiet after the scenario's number of requests.
  DownloadSession(const Scenario& scenario, BoardMemory& memory, DownloadRecord& record,
                  bool silent);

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

 private:
  enum class Ask { kBytes, kChecksum };
  enum class State { kAwaitReply, kHeader, kData, kTyped, kResync, kSilent, kOver };

  struct Request {
    Ask ask = Ask::kBytes;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };

  Utterance Issue(Request request);
  Utterance Say(const Request& request, std::uint32_t number) const;
  std::string RequestLine(const Request& request, std::uint32_t number) const;
  std::string EndMarker() const;
  bool GoesSilentAt(std::uint32_t number) const;
  std::uint32_t NextAsk() const;
  Step HeaderDone();
  Step ReplyDone();
  Step BadReply();
  Step ChecksumMismatch();
  Step GiveUp(DownloadRecord::Outcome outcome);
  Step Finish();
  Step Next();
  Step StoredThenNext();
  std::uint32_t SumOfBlock() const;
  std::uint32_t SumOfStored(std::uint32_t count) const;
  void Store();

  const Scenario& scenario_;
  BoardMemory& memory_;
  DownloadRecord& record_;
  bool silent_;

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
};

}  // namespace dl::sim
