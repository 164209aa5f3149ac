/*
 * Plays one board's side of an image download against the host. Start and Next put requests on the
 * line, and OnByte reads the host's replies one byte at a time through a state machine. The states
 * are awaiting a reply, header, data, typed line, resync, silent, hashing and over. Issue decides
 * whether the plan slips a probe (a beyond-end or repeat request) in before the board's own
 * request, and Pose puts any request out and counts it. HeaderDone, ReplyDone and ProbeDone then
 * check sums by the scenario's checksum use, store the block, ask again, finish or give up, while
 * OnQuiet asks again after a quiet spell. Results go into the DownloadRecord and BoardMemory the
 * session holds by reference, so both must outlive it.
 */
#include "download_session.h"

#include <algorithm>
#include <array>

#include "monitor_words.h"

namespace dl::sim {

namespace {

// HeaderDone indexes these layouts: the word at 1..2, the board at 4..5, offset digits at 7..14,
// count digits at 16..23 and sum digits at 25..32, with the checksum header's '\n' at 34.
constexpr std::size_t kBytesHeaderLength = 25;     // ">SB L# oooooooo cccccccc "
constexpr std::size_t kChecksumHeaderLength = 35;  // ">SC L# oooooooo cccccccc ssssssss \n"
// A longer typed line counts as noise while a reply is awaited, and is cut at this length while
// hashing.
constexpr std::size_t kLongestTypedLine = 128;

bool Blank(std::uint8_t b) {
  return b == '\r' || b == '\n' || b == ' ' || b == '\t';
}

// Gives the next letter in the list, wrapping around, so 'S' gives 'T' and 'W' gives 'M'; a letter
// not in the list gives 'M'.
char OtherLetter(char letter) {
  constexpr std::string_view kLetters = "MDPSTRW";
  const std::size_t at = kLetters.find(letter);
  return kLetters[at == std::string_view::npos ? 0 : (at + 1) % kLetters.size()];
}

}  // namespace

std::string_view OutcomeName(DownloadRecord::Outcome outcome) {
  switch (outcome) {
    case DownloadRecord::Outcome::kRunning:
      return "running";
    case DownloadRecord::Outcome::kComplete:
      return "complete";
    case DownloadRecord::Outcome::kAborted:
      return "aborted";
    case DownloadRecord::Outcome::kSilenced:
      return "silenced";
    case DownloadRecord::Outcome::kInterrupted:
      return "interrupted";
    case DownloadRecord::Outcome::kHungUp:
      return "hung-up";
  }
  return "?";
}

DownloadSession::DownloadSession(const Scenario& scenario, const DownloadPlan& plan,
                                 BoardMemory& memory, DownloadRecord& record)
    : scenario_(scenario), plan_(plan), memory_(memory), record_(record) {}

// The time is kept so the first OnByte can measure its pause from the download command. For an
// image whose known length is 0, Next finishes at once, and this returns the end marker and
// prompt.
Utterance DownloadSession::Start(Micros at) {
  lastByte_ = at;
  return Next().say;
}

// With a known length the ask is capped at what remains: for length 0x500, block 0x400 and offset
// 0x400 it asks 0x100.
std::uint32_t DownloadSession::NextAsk() const {
  if (!scenario_.imageLength) return plan_.blockSize;
  return std::min(plan_.blockSize, *scenario_.imageLength - offset_);
}

// Requests are numbered from 1, so silentAfter 3 leaves request 4 and every later one unsaid.
bool DownloadSession::GoesSilentAt(std::uint32_t number) const {
  return plan_.silentAfter && number > *plan_.silentAfter;
}

// Compared with the count of requests already out, so this turns true right after the request
// numbered hangUpAfter is posed.
bool DownloadSession::HangingUp() const {
  return plan_.hangUpAfter && record_.requests >= *plan_.hangUpAfter;
}

std::string DownloadSession::RequestLine(const Request& request, std::uint32_t number) const {
  char letter = record_.board.letter;
  char numberChar = record_.board.NumberChar();
  if (plan_.wrongLetterAt && number == *plan_.wrongLetterAt) letter = OtherLetter(letter);
  if (plan_.wrongNumberAt && number == *plan_.wrongNumberAt)
    numberChar = static_cast<char>('0' + record_.board.number % 6 + 1);
  const char gap = scenario_.tabs ? '\t' : ' ';
  const int width = scenario_.shortHex ? 0 : 8;
  // The line opens with hashPrefix '#' characters rather than '>'.
  std::string line(scenario_.hashPrefix, '#');
  line += request.ask == Ask::kBytes ? "SB" : "SC";
  line += gap;
  line += letter;
  line += numberChar;
  line += gap;
  line += Hex(request.offset, width, scenario_.upperHex);
  line += gap;
  line += Hex(request.count, width, scenario_.upperHex);
  // The line never ends right behind the last digit: the host consumes the character that ends
  // a number, and a bare line feed there would make it drop the next line too. A stray
  // character there is consumed instead, and the host drops the rest of the line.
  static constexpr std::string_view kStray = ";*zx";
  // The stray character cycles with the request number: request 5 gets '*'.
  line += scenario_.strayAfterCount ? kStray[number % kStray.size()] : gap;
  line += "\r\n";
  return scenario_.lowerCase ? LowerCase(line) : line;
}

// A line the host must drop while it waits for requests: '>' with another pair than DL or DB,
// or 'S' with another letter than B or C.
std::string DownloadSession::OddLine(std::uint32_t number) const {
  // `number` counts odd lines said so far, so the four lines take turns.
  static constexpr std::array<std::string_view, 4> kLines{">CO 0\r\n", "STATUS ok\r\n",
                                                          ">SB busy\r\n", "SD 0 resend\r\n"};
  return std::string(kLines[number % kLines.size()]);
}

Utterance DownloadSession::Say(const Request& request, std::uint32_t number) const {
  if (GoesSilentAt(number)) return {};
  Utterance say;
  if (scenario_.oddLinesEvery != 0 && number % scenario_.oddLinesEvery == 0)
    say.push_back({OddLine(number / scenario_.oddLinesEvery)});
  say.push_back({RequestLine(request, number)});
  return say;
}

// The board's next request in its own order; a probe may come first.
Utterance DownloadSession::Issue(Request request) {
  // From here on the board asks nothing. typed_ starts empty so it collects only a command the
  // host types.
  if (plan_.hashesFrom && record_.requests >= *plan_.hashesFrom) {
    state_ = State::kHashing;  // the library says the marks; the board asks nothing more
    typed_.clear();
    return {};
  }
  const std::uint32_t number = record_.requests + 1;
  const bool beyondEnd = plan_.beyondEndAt && number == *plan_.beyondEndAt;
  // A repeat needs an earlier request to copy. With repeatFrom, the resumed request is itself a
  // repeat again, so the probing never ends.
  const bool repeat = number > 1 && ((plan_.repeatAt && number == *plan_.repeatAt) ||
                                     (plan_.repeatFrom && number >= *plan_.repeatFrom));
  if (!beyondEnd && !repeat) {
    probe_ = Probe::kNone;
    return Pose(request);
  }
  probe_ = beyondEnd ? Probe::kBeyondEnd : Probe::kRepeat;
  resume_ = request;
  // A probe's failures must not eat into the block's retries, so the count is set aside and
  // ProbeDone restores it.
  triesBeforeProbe_ = tries_;
  tries_ = 0;
  if (beyondEnd) return Pose({Ask::kBytes, plan_.beyondEndOffset, plan_.blockSize});
  // current_ still holds the previous request, which is asked again unchanged.
  return Pose(current_);
}

// One request on the line, also when asked again.
Utterance DownloadSession::Pose(Request request) {
  // Every request is numbered here, including probes and re-asks. Leftovers of a half-read reply
  // are dropped so they cannot join the next one.
  const std::uint32_t number = ++record_.requests;
  current_ = request;
  header_.clear();
  typed_.clear();
  Utterance say = Say(request, number);
  if (GoesSilentAt(number)) {
    state_ = State::kSilent;
    record_.outcome = DownloadRecord::Outcome::kSilenced;
  } else {
    state_ = State::kAwaitReply;
  }
  return say;
}

std::string DownloadSession::EndMarker() const {
  const std::string line = ">" + record_.word + " " + record_.board.letter +
                           record_.board.NumberChar() + " " +
                           Hex(record_.bytes, 8, scenario_.upperHex) + " done\r\n";
  return scenario_.lowerCase ? LowerCase(line) : line;
}

DownloadSession::Step DownloadSession::Finish() {
  state_ = State::kOver;
  record_.outcome = DownloadRecord::Outcome::kComplete;
  return {Step::Kind::kFinished, {{EndMarker()}, {scenario_.prompt}}, {}};
}

DownloadSession::Step DownloadSession::GiveUp(DownloadRecord::Outcome outcome) {
  state_ = State::kOver;
  record_.outcome = outcome;
  return {Step::Kind::kFinished, {{"\r\nDownload aborted\r\n"}, {scenario_.prompt}}, {}};
}

// The request after a block was taken (or the first one).
DownloadSession::Step DownloadSession::Next() {
  // With a known length, the end comes from the offset. Under kWholeImage one closing checksum
  // over [0, offset) decides, and an empty image finishes at once. Without a length, only a
  // count-0 reply ends the download.
  const bool knownEnd = scenario_.imageLength && offset_ >= *scenario_.imageLength;
  if (knownEnd) {
    if (scenario_.checksum == ChecksumUse::kWholeImage && offset_ != 0)
      return {Step::Kind::kContinue, Issue({Ask::kChecksum, 0, offset_}), {}};
    return Finish();
  }
  const Ask ask = scenario_.checksum == ChecksumUse::kBeforeBlock ? Ask::kChecksum : Ask::kBytes;
  return {Step::Kind::kContinue, Issue({ask, offset_, NextAsk()}), {}};
}

// Sums wrap modulo 2^32.
std::uint32_t DownloadSession::SumOfBlock() const {
  std::uint32_t sum = 0;
  for (const std::uint8_t b : block_)
    sum += b;
  return sum;
}

// Reads back what memory holds at the load address, so the sum reflects what was actually stored.
std::uint32_t DownloadSession::SumOfStored(std::uint32_t count) const {
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < count; ++i)
    sum += memory_.Read(record_.loadAddress + i);
  return sum;
}

void DownloadSession::Store() {
  memory_.Write(record_.loadAddress + offset_, block_);
  // The offset advances by the bytes received, which may differ from the bytes asked. The maximum
  // keeps the total when a whole-image retry sends offset_ back to 0.
  offset_ += static_cast<std::uint32_t>(block_.size());
  record_.bytes = std::max(record_.bytes, offset_);
  ++record_.blocks;
  tries_ = 0;
}

// After a block is stored: '#' marks, then what comes next.
DownloadSession::Step DownloadSession::StoredThenNext() {
  Store();
  Step step = Next();
  // No marks go before the end marker, or when a silent request says nothing.
  if (scenario_.hashes != 0 && step.kind == Step::Kind::kContinue && !step.say.empty())
    step.say.insert(step.say.begin(), Unit{std::string(scenario_.hashes, '#') + "\r\n"});
  return step;
}

// A reply that cannot be understood: let the line go quiet, then ask again.
DownloadSession::Step DownloadSession::BadReply() {
  // kResync ignores every byte. Only OnQuiet leaves it, by asking current_ again.
  state_ = State::kResync;
  header_.clear();
  typed_.clear();
  return {};
}

DownloadSession::Step DownloadSession::ChecksumMismatch() {
  ++record_.checksumErrors;
  // tries_ counts mismatches and quiet spells for the same block: with retries 2, the third one
  // aborts.
  if (++tries_ > scenario_.retries) return GiveUp(DownloadRecord::Outcome::kAborted);
  ++record_.askedAgain;
  if (scenario_.checksum == ChecksumUse::kWholeImage) offset_ = 0;  // the whole image again
  const Ask ask = scenario_.checksum == ChecksumUse::kBeforeBlock ? Ask::kChecksum : Ask::kBytes;
  return {Step::Kind::kContinue, Issue({ask, offset_, NextAsk()}), {}};
}

// The answer to a probe: noted, and then the board asks what it was going to ask.
DownloadSession::Step DownloadSession::ProbeDone() {
  // A bytes probe is judged by the sum of its data bytes, and a checksum probe by the sum in its
  // header.
  const std::uint32_t sum = current_.ask == Ask::kBytes ? probeSum_ : replySum_;
  if (probe_ == Probe::kBeyondEnd) {
    record_.beyondEndCount = blockCount_;
  } else {
    ++record_.repeats;
    // Compared with the last reply ReplyDone took; a differing count or sum counts as a mismatch.
    if (blockCount_ != lastReplyCount_ || sum != lastReplySum_) ++record_.repeatMismatches;
  }
  probe_ = Probe::kNone;
  tries_ = triesBeforeProbe_;
  return {Step::Kind::kContinue, Issue(resume_), {}};
}

DownloadSession::Step DownloadSession::ReplyDone() {
  const std::uint32_t count = blockCount_;
  lastReplyCount_ = count;
  lastReplySum_ = current_.ask == Ask::kBytes ? SumOfBlock() : replySum_;
  if (current_.ask == Ask::kBytes) {
    switch (scenario_.checksum) {
      case ChecksumUse::kAfterBlock:
        if (count == 0) return Finish();
        // The block stays in block_, unstored, until the checksum over the same offset and count
        // agrees.
        return {Step::Kind::kContinue, Issue({Ask::kChecksum, offset_, count}), {}};
      case ChecksumUse::kBeforeBlock:
        // Checked against the count and sum the earlier checksum reply announced.
        if (count != checkCount_ || SumOfBlock() != checkSum_) return ChecksumMismatch();
        return StoredThenNext();
      case ChecksumUse::kWholeImage:
        if (count == 0) {
          if (offset_ == 0) return Finish();
          return {Step::Kind::kContinue, Issue({Ask::kChecksum, 0, offset_}), {}};
        }
        return StoredThenNext();
      case ChecksumUse::kNone:
        if (count == 0) return Finish();
        return StoredThenNext();
    }
  }
  // A send-checksum reply.
  switch (scenario_.checksum) {
    case ChecksumUse::kAfterBlock:
      if (count != block_.size() || replySum_ != SumOfBlock()) return ChecksumMismatch();
      return StoredThenNext();
    case ChecksumUse::kBeforeBlock:
      if (count == 0) return Finish();
      checkCount_ = count;
      checkSum_ = replySum_;
      return {Step::Kind::kContinue, Issue({Ask::kBytes, offset_, count}), {}};
    case ChecksumUse::kWholeImage:
      // A sum over more bytes than were stored is rejected before memory is read.
      if (count > offset_ || replySum_ != SumOfStored(count)) return ChecksumMismatch();
      return Finish();
    case ChecksumUse::kNone:
      break;
  }
  return BadReply();
}

DownloadSession::Step DownloadSession::HeaderDone() {
  const std::string_view h = header_;
  // OnByte already rejected any third character other than 'B' or 'C'.
  const bool bytes = h[2] == 'B';
  const auto offset = ParseHex(h.substr(7, 8));
  const auto count = ParseHex(h.substr(16, 8));
  // A bytes header carries no sum; 0 stands in so the well-formed check can pass.
  const auto sum = bytes ? std::optional<std::uint32_t>(0) : ParseHex(h.substr(25, 8));
  const bool wellFormed = h[3] == ' ' && h[4] == record_.board.letter &&
                          h[5] == record_.board.NumberChar() && h[6] == ' ' && h[15] == ' ' &&
                          h[24] == ' ' && (bytes || (h[33] == ' ' && h[34] == '\n')) && offset &&
                          count && sum;
  const bool expected = (current_.ask == Ask::kBytes) == bytes;
  // The offset must echo the one asked. The count may differ but may not pass kLargestBlock.
  if (!wellFormed || !expected || *offset != current_.offset || *count > kLargestBlock)
    return BadReply();
  blockCount_ = *count;
  replySum_ = *sum;
  if (probe_ != Probe::kNone) {
    probeSum_ = 0;
    probeGot_ = 0;
    // A probe's data bytes are counted and summed but never stored.
    if (!bytes || blockCount_ == 0) return ProbeDone();
    state_ = State::kData;
    return {};
  }
  if (bytes) {
    block_.clear();
    // A zero count goes straight to ReplyDone, where it marks the end.
    if (blockCount_ != 0) {
      state_ = State::kData;
      return {};
    }
  }
  return ReplyDone();
}

DownloadSession::Step DownloadSession::OnByte(std::uint8_t byte, Micros at) {
  const Micros previous = lastByte_;
  lastByte_ = at;
  switch (state_) {
    case State::kSilent:
      // Quiet until the host has given up on this download and talks again after a pause.
      if (at - previous >= std::chrono::milliseconds(scenario_.replyTimeoutMs)) {
        state_ = State::kOver;
        // The byte is handed back so the command line processes it.
        return {Step::Kind::kHandBackByte, {}, {}};
      }
      return {};
    case State::kAwaitReply:
      if (Blank(byte)) return {};
      if (byte == '>') {
        header_.assign(1, '>');
        state_ = State::kHeader;
        return {};
      }
      // Any other non-blank byte begins a line the host typed.
      typed_.assign(1, static_cast<char>(byte));
      state_ = State::kTyped;
      return {};
    case State::kHeader: {
      header_ += static_cast<char>(byte);
      if (header_.size() == 3 && header_ != ">SB" && header_ != ">SC") return BadReply();
      const std::size_t length =
          header_.size() >= 3 && header_[2] == 'C' ? kChecksumHeaderLength : kBytesHeaderLength;
      if (header_.size() == length) return HeaderDone();
      return {};
    }
    case State::kData:
      if (probe_ != Probe::kNone) {
        probeSum_ += byte;
        if (++probeGot_ == blockCount_) return ProbeDone();
        return {};
      }
      block_.push_back(byte);
      if (block_.size() == blockCount_) return ReplyDone();
      return {};
    case State::kTyped: {
      if (byte != '\r' && byte != '\n') {
        typed_ += static_cast<char>(byte);
        if (typed_.size() > kLongestTypedLine) return BadReply();
        return {};
      }
      // A monitor command typed in the middle of a download ends it; anything else is noise.
      if (!TypedCommand()) return BadReply();
      return Interrupted();
    }
    case State::kHashing:
      // Deaf to everything but a monitor command typed at it, which ends the download.
      if (byte != '\r' && byte != '\n') {
        // Characters past the limit are dropped, but the line still ends at CR or LF.
        if (typed_.size() < kLongestTypedLine) typed_ += static_cast<char>(byte);
        return {};
      }
      if (TypedCommand()) return Interrupted();
      typed_.clear();
      return {};
    case State::kResync:
      return {};
    case State::kOver:
      return {Step::Kind::kHandBackByte, {}, {}};
  }
  return {};
}

bool DownloadSession::TypedCommand() const {
  // The first word runs up to the first space or tab, or is the whole line if there is none.
  return IsMonitorCommand(typed_.substr(0, typed_.find_first_of(" \t")));
}

DownloadSession::Step DownloadSession::Interrupted() {
  state_ = State::kOver;
  record_.outcome = DownloadRecord::Outcome::kInterrupted;
  // typed_ goes back so the library runs it as a command at its prompt.
  return {Step::Kind::kHandBackLine, {{"\r\nDownload aborted\r\n"}, {scenario_.prompt}}, typed_};
}

bool DownloadSession::WaitingForReply() const {
  // kSilent, kHashing and kOver are left out, so no re-asking timer runs in them.
  return state_ == State::kAwaitReply || state_ == State::kHeader || state_ == State::kData ||
         state_ == State::kTyped || state_ == State::kResync;
}

Utterance DownloadSession::QuietPreview() const {
  // Repeats OnQuiet's abort test without touching tries_, and previews the request under the
  // number Pose will give it.
  if (tries_ + 1 > scenario_.retries) return {{"\r\nDownload aborted\r\n"}, {scenario_.prompt}};
  return Say(current_, record_.requests + 1);
}

DownloadSession::Step DownloadSession::OnQuiet() {
  if (++tries_ > scenario_.retries) return GiveUp(DownloadRecord::Outcome::kAborted);
  ++record_.askedAgain;
  // current_ is posed again as it is; during a probe, probe_ stays set, so the answer still goes
  // to ProbeDone.
  return {Step::Kind::kContinue, Pose(current_), {}};
}

}  // namespace dl::sim
