#include "library_model.h"

#include <algorithm>

#include "monitor_words.h"

namespace dl::sim {

namespace {

constexpr std::size_t kLongestLine = 128;

std::chrono::milliseconds Ms(std::uint32_t ms) {
  return std::chrono::milliseconds(ms);
}

}  // namespace

LibraryModel::LibraryModel(Scenario scenario)
    : scenario_(std::move(scenario)),
      out_(scenario_.throttle, scenario_.dropToHostEvery),
      in_(scenario_.throttle, scenario_.dropFromHostEvery) {
  // The factory layout: each board's two chains right behind their anchors.
  for (const BoardSetup& setup : scenario_.boards) {
    Board board;
    board.id = setup.id;
    board.present = setup.present;
    for (const Area area : {Area::kApplication, Area::kBoot}) {
      const CodeSetup& code = area == Area::kApplication ? setup.application : setup.boot;
      const std::uint32_t anchor = AnchorOf(area);
      for (const MemoryPiece& piece :
           ChainPieces(anchor, PlacesBehind(anchor), code.version, code.personality))
        board.memory.Preset(piece.address, piece.bytes);
    }
    boards_.push_back(std::move(board));
  }
  // A library that has been on for a while sits at its prompt, so that even the first command's
  // echo follows a '>'.
  out_.Send(scenario_.prompt, Micros{0});
}

const LibraryModel::Board* LibraryModel::FindBoard(BoardId id) const {
  for (const Board& board : boards_) {
    if (board.id == id) return &board;
  }
  return nullptr;
}

LibraryModel::Board& LibraryModel::BoardAt(BoardId id) {
  return *const_cast<Board*>(FindBoard(id));
}

const BoardSetup& LibraryModel::SetupOf(BoardId id) const {
  // Every board the model knows is one of the scenario's slots.
  return *scenario_.Find(id);
}

bool LibraryModel::Present(BoardId board) const {
  const Board* found = FindBoard(board);
  return found != nullptr && found->present;
}

const BoardMemory& LibraryModel::Memory(BoardId board) const {
  static const BoardMemory kNothing;
  const Board* found = FindBoard(board);
  return found != nullptr ? found->memory : kNothing;
}

std::vector<std::string> LibraryModel::CommandsTo(std::string_view target) const {
  std::vector<std::string> lines;
  for (const CommandRecord& record : commands_) {
    if (record.target == target) lines.push_back(record.line);
  }
  return lines;
}

std::vector<CommandRecord> LibraryModel::MalformedCommands() const {
  std::vector<CommandRecord> malformed;
  for (const CommandRecord& record : commands_) {
    if (record.malformed) malformed.push_back(record);
  }
  return malformed;
}

std::map<std::string, int> LibraryModel::FaultHits(BoardId board) const {
  const Board* found = FindBoard(board);
  return found != nullptr ? found->faultHits : std::map<std::string, int>{};
}

std::vector<LineLoss> LibraryModel::TakeLosses() {
  std::vector<LineLoss> losses(out_.losses().begin(), out_.losses().end());
  losses.insert(losses.end(), lossesFromHost_.begin(), lossesFromHost_.end());
  out_.losses().clear();
  lossesFromHost_.clear();
  return losses;
}

// ---- the line ------------------------------------------------------------------------------

void LibraryModel::Receive(std::span<const std::uint8_t> bytes, Micros now) {
  Advance(now);
  if (hungUp_) return;  // nobody is at the other end any more
  for (const std::uint8_t b : bytes) {
    const auto passage = in_.Pass(now);
    lastHeardAt_ = std::max(lastHeardAt_, passage.at);
    if (!passage.lost) {
      heard_.push_back({passage.at, b});
    } else {
      ++lostFromHost_;
      if (lossesFromHost_.size() < kLossesKept)
        lossesFromHost_.push_back({false, hostBytes_, passage.at, b});
    }
    ++hostBytes_;
  }
}

bool LibraryModel::HungUp(Micros now) {
  Advance(std::max(now, lastHeardAt_));
  return hungUp_ && out_.Empty();
}

std::optional<Micros> LibraryModel::NextByteAt(Micros now) {
  // Everything the host has sent is on its way and will be heard whatever it sends next, so the
  // board may act on all of it now, even on bytes that come through a throttled line later.
  Advance(std::max(now, lastHeardAt_));
  if (!out_.Empty()) return out_.Front().at;
  const auto timer = TimerAt();
  if (!timer) return std::nullopt;
  // Nothing is queued but the board will speak by itself; say when, without doing it yet (the
  // host may still talk first and change its mind).
  std::uint32_t units = unitsSaid_;
  return out_.FirstArrivalIf(Compose(TimerPreview(), units), *timer);
}

std::uint8_t LibraryModel::TakeByte(Micros now) {
  Advance(now);
  if (out_.Empty()) return 0;  // only asked after NextByteAt said a byte is ready
  const std::uint8_t byte = out_.Front().value;
  out_.PopFront();
  return byte;
}

void LibraryModel::Advance(Micros limit) {
  // Bytes from the host and the board's own timer, in the order of their times; a byte that
  // comes at the very moment a timer runs out is heard first.
  for (;;) {
    const auto timer = TimerAt();
    const bool byteDue =
        !heard_.empty() && heard_.front().at <= limit && (!timer || heard_.front().at <= *timer);
    if (byteDue) {
      const TimedByte byte = heard_.front();
      heard_.pop_front();
      OnHostByte(byte.value, byte.at);
    } else if (timer && *timer <= limit) {
      FireTimer(*timer);
    } else {
      return;
    }
  }
}

std::optional<Micros> LibraryModel::TimerAt() const {
  if (hungUp_) return std::nullopt;
  if (booting_) return NextBootEvent();
  if (babble_) return BabbleEventAt();
  if (session_ && session_->WaitingForReply()) return quietSince_ + Ms(scenario_.replyTimeoutMs);
  return std::nullopt;
}

Utterance LibraryModel::TimerPreview() const {
  if (booting_) return BootPreview();
  if (babble_) return BabblePreview();
  return session_->QuietPreview();
}

void LibraryModel::FireTimer(Micros at) {
  if (booting_) {
    FireBootEvent(at);
  } else if (babble_) {
    FireBabble(at);
  } else {
    AfterSessionStep(session_->OnQuiet(), 0, at);
  }
}

// The line goes dead: what was said so far still reaches the host, nothing after it.
void LibraryModel::HangUp(Micros /*at*/) {
  hungUp_ = true;
  if (session_) downloads_.back().outcome = DownloadRecord::Outcome::kHungUp;
  session_.reset();
  babble_.reset();
  booting_ = false;
  heard_.clear();
}

// ---- speaking ------------------------------------------------------------------------------

std::string LibraryModel::NoiseLine(std::uint32_t number) const {
  // Characters that start nothing the host looks for: no capitals, no 's', no '#', no '>', no 'x'.
  static constexpr std::string_view kNoise = "aeiouyklmnpqrtvwz0123456789 .,;:-_=+*/!?~()[]{}|&^$@";
  std::uint32_t state = number * 2654435761u + 97u;
  std::string line;
  const std::size_t length = 8 + number % 17;
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 1103515245u + 12345u;
    line += kNoise[(state >> 16) % kNoise.size()];
  }
  return line + "\r\n";
}

std::string LibraryModel::Compose(const Utterance& units, std::uint32_t& unitsSoFar) const {
  std::string text;
  for (const Unit& unit : units) {
    ++unitsSoFar;
    if (unit.noiseBefore && scenario_.garbageEvery != 0 && unitsSoFar % scenario_.garbageEvery == 0)
      text += NoiseLine(unitsSoFar);
    text += unit.text;
  }
  return text;
}

void LibraryModel::Say(const Utterance& units, Micros at) {
  if (hungUp_) return;
  if (deferred_) {  // a babble comes first; these words follow it, if it ever ends
    deferred_->insert(deferred_->end(), units.begin(), units.end());
    return;
  }
  const std::string text = Compose(units, unitsSaid_);
  if (text.empty()) return;
  out_.Send(text, at);
  quietSince_ = std::max(quietSince_, out_.LastArrival());
}

void LibraryModel::Echo(std::string_view bytes, Micros at) {
  if (!hungUp_) out_.Send(bytes, at);
}

// ---- hearing -------------------------------------------------------------------------------

void LibraryModel::OnHostByte(std::uint8_t byte, Micros at) {
  quietSince_ = std::max(quietSince_, at);
  if (booting_ || hungUp_) return;  // a library that restarts hears nothing
  if (session_) {
    AfterSessionStep(session_->OnByte(byte, at), byte, at);
    return;
  }
  OnLineByte(byte, at);
}

void LibraryModel::AfterSessionStep(DownloadSession::Step step, std::uint8_t byte, Micros at) {
  using Kind = DownloadSession::Step::Kind;
  const Micros replyAt = at + Ms(scenario_.replyDelayMs);
  switch (step.kind) {
    case Kind::kContinue:
      Say(step.say, replyAt);
      if (session_->Hashing() && !babble_) StartMarks(replyAt);
      if (session_->HangingUp()) HangUp(replyAt);
      return;
    case Kind::kFinished:
      session_.reset();
      Say(step.say, replyAt);
      return;
    case Kind::kHandBackByte:
      session_.reset();
      OnLineByte(byte, at);
      return;
    case Kind::kHandBackLine:
      // The line the host typed goes on as if typed at the prompt; `byte` ended it.
      session_.reset();
      Say(step.say, at);
      line_ = step.line.substr(0, kLongestLine);
      if (scenario_.echo) Echo(line_, at);
      OnLineByte(byte, at);
      return;
  }
}

void LibraryModel::OnLineByte(std::uint8_t byte, Micros at) {
  if (returnPending_) {
    // Strict: the line that a carriage return ended is run once it is known how it ended.
    returnPending_ = false;
    if (byte == '\n') {
      FinishLine("\r\n", at);
      return;
    }
    FinishLine("\r", at);
  }
  // Lenient: the carriage return has run the line; the line feed of a CR LF pair is not a second
  // (empty) line.
  if (byte == '\n' && lastWasReturn_) {
    lastWasReturn_ = false;
    return;
  }
  lastWasReturn_ = byte == '\r' && !scenario_.strict;
  if (byte == '\r' || byte == '\n') {
    EndOfLine(at);
    if (byte == '\r' && scenario_.strict) {
      returnPending_ = true;
      return;
    }
    FinishLine(byte == '\r' ? "\r" : "\n", at);
    return;
  }
  if (line_.size() < kLongestLine) {
    line_ += static_cast<char>(byte);
  } else {
    lineTooLong_ = true;
  }
  if (!scenario_.echo) return;
  const std::string_view one(reinterpret_cast<const char*>(&byte), 1);
  if (!HoldsEcho()) {
    Echo(one, at);
    return;
  }
  heldEcho_ += one;
  if (heldEcho_.size() >= kLongestLine) {
    Echo(heldEcho_, at);
    heldEcho_.clear();
  }
}

// A board whose reads may echo another address, or babble instead of echoing, holds back the echo
// of each line until the line is complete: the echo is the ">RB" and address echo the host reads.
bool LibraryModel::HoldsEcho() const {
  for (const MemoryFault& fault : SetupOf(Serving()).faults.memory) {
    if (fault.kind == MemoryFault::Kind::kReadWrongEcho ||
        fault.kind == MemoryFault::Kind::kReadBabble)
      return true;
  }
  return false;
}

// The line's end has come: its echo (as typed, with another address, or none for a read that
// babbles instead) and the line end's.
void LibraryModel::EndOfLine(Micros at) {
  if (!scenario_.echo) return;
  std::string echo;
  echo.swap(heldEcho_);
  const MemoryFault* fault = echo == line_ ? EchoFaultOf(line_) : nullptr;
  if (fault != nullptr && fault->kind == MemoryFault::Kind::kReadBabble) return;
  if (fault != nullptr) {
    const std::size_t word = echo.find_first_not_of(" \t");
    const std::size_t digits = echo.find_first_not_of(" \t", echo.find_first_of(" \t", word));
    const std::size_t end = echo.find_first_of(" \t", digits);
    const std::uint32_t other = OtherAddress(*ParseHex(echo.substr(digits, end - digits)));
    echo.replace(digits, end == std::string::npos ? end : end - digits, Hex(other, 0, false));
  }
  Echo(echo + "\r\n", at);
}

void LibraryModel::FinishLine(std::string_view ending, Micros at) {
  const std::string line = std::move(line_);
  const bool tooLong = lineTooLong_;
  line_.clear();
  lineTooLong_ = false;
  if (tooLong) {
    Say({{"Line too long\r\n"}, Prompt()}, at + Ms(scenario_.replyDelayMs));
    return;
  }
  RunCommand(line, ending, at);
}

}  // namespace dl::sim
