// Reading and writing single bytes of a board's memory ("RB", "WF"), and the ways a board's
// monitor fails them when the scenario says so: another address echoed, no reply at all, text
// instead of the reply, a write that does not take, a write whose reply is lost.
#include "library_model.h"
#include "monitor_words.h"

namespace dl::sim {

namespace {

// These are the keys of each board's faultHits map, as FaultHits reports them.
std::string_view FaultName(MemoryFault::Kind kind) {
  switch (kind) {
    case MemoryFault::Kind::kReadWrongEcho:
      return "rb_wrong_echo";
    case MemoryFault::Kind::kReadSilent:
      return "rb_silent";
    case MemoryFault::Kind::kReadBabble:
      return "rb_babble";
    case MemoryFault::Kind::kReadBabbleValue:
      return "rb_babble_value";
    case MemoryFault::Kind::kWriteSilent:
      return "wf_silent";
    case MemoryFault::Kind::kWriteIgnored:
      return "wf_ignored";
    case MemoryFault::Kind::kWriteUnanswered:
      return "wf_unanswered";
  }
  return "?";
}

// Sorts faults by the command they strike, so a read fault never matches a write and a write fault
// never matches a read.
bool IsReadFault(MemoryFault::Kind kind) {
  return kind == MemoryFault::Kind::kReadWrongEcho || kind == MemoryFault::Kind::kReadSilent ||
         kind == MemoryFault::Kind::kReadBabble || kind == MemoryFault::Kind::kReadBabbleValue;
}

}  // namespace

// Flips the lowest bit, which keeps the number of hex digits: 0x10120 echoes as 0x10121.
std::uint32_t OtherAddress(std::uint32_t address) {
  return address ^ 1u;
}

const MemoryFault* LibraryModel::MemoryFaultFor(BoardId board, bool read, std::uint32_t nth,
                                                std::uint32_t address) const {
  // The first fault in the board's list that matches wins, so the list's order decides between
  // overlapping faults.
  for (const MemoryFault& fault : SetupOf(board).faults.memory) {
    if (IsReadFault(fault.kind) == read && fault.when.Matches(nth, address)) return &fault;
  }
  return nullptr;
}

// Looks ahead before the line runs: it takes reads + 1 as the read's count without storing it,
// which is the count ReadByteCommand gives by its pre-increment, and it returns only the faults
// that change the echo.
const MemoryFault* LibraryModel::EchoFaultOf(const std::string& line) const {
  const std::size_t start = line.find_first_not_of(" \t");
  // Skips leading blanks, then needs "RB " in any case; "  rb 10120" gives address 0x10120. If no
  // blank follows the digits, the length works out from npos and substr takes the rest of the
  // line.
  if (start == std::string::npos || UpperCase(line.substr(start, 3)) != "RB ") return nullptr;
  const std::size_t digits = line.find_first_not_of(" \t", start + 3);
  if (digits == std::string::npos) return nullptr;
  const auto address = ParseHex(line.substr(digits, line.find_first_of(" \t", digits) - digits));
  if (!address) return nullptr;
  // The read that this line would be, if it is run.
  const Board* board = FindBoard(Serving());
  const MemoryFault* fault = MemoryFaultFor(Serving(), true, board->reads + 1, *address);
  if (fault == nullptr || (fault->kind != MemoryFault::Kind::kReadWrongEcho &&
                           fault->kind != MemoryFault::Kind::kReadBabble))
    return nullptr;
  return fault;
}

void LibraryModel::NoteFault(BoardId board, std::string_view name) {
  ++BoardAt(board).faultHits[std::string(name)];
}

void LibraryModel::ReadByteCommand(const std::vector<std::string>& args, Micros at) {
  const auto address = args.size() == 1 ? ParseHex(args[0]) : std::nullopt;
  if (!address) {
    Say({{"Bad address\r\n"}, Prompt()}, at);
    return;
  }
  Board& board = BoardAt(Serving());
  // The count goes up before matching, so the first read a board hears is nth 1.
  const MemoryFault* fault = MemoryFaultFor(board.id, true, ++board.reads, *address);
  const std::string value = Hex(board.memory.Read(*address), 2, scenario_.upperHex);
  const std::string echo = ">RB " + Hex(*address, 0, scenario_.upperHex) + " ";
  // With echo on, the echo carried ">RB" and the address (changed already by a wrong-echo fault);
  // the value must follow it directly.
  const Utterance reply = scenario_.echo ? Utterance{{value + "\r\n", false}, Prompt()}
                                         : Utterance{{echo + value + "\r\n"}, Prompt()};
  if (fault == nullptr) {
    Say(reply, at);
    return;
  }
  NoteFault(board.id, FaultName(fault->kind));
  switch (fault->kind) {
    case MemoryFault::Kind::kReadWrongEcho:
      if (scenario_.echo) {
        Say(reply, at);
      } else {
        Say({{">RB " + Hex(OtherAddress(*address), 0, scenario_.upperHex) + " " + value + "\r\n"},
             Prompt()},
            at);
      }
      return;
    // The fault is counted, but nothing is said, not even the prompt.
    case MemoryFault::Kind::kReadSilent:
      return;
    case MemoryFault::Kind::kReadBabble:
      // The value is never said; after the babble only the prompt comes.
      StartBabble(fault->ms, {Prompt()}, at);
      return;
    case MemoryFault::Kind::kReadBabbleValue:
      // Without echo, the ">RB address" line comes first on its own line, then the babble, and the
      // value only after it.
      if (!scenario_.echo) Say({{echo + "\r\n"}}, at);
      StartBabble(fault->ms, {{value + "\r\n", false}, Prompt()}, at);
      return;
    default:
      return;
  }
}

void LibraryModel::WriteByteCommand(const std::vector<std::string>& args, Micros at) {
  const auto address = args.size() == 2 ? ParseHex(args[0]) : std::nullopt;
  const auto value = args.size() == 2 ? ParseHex(args[1]) : std::nullopt;
  // The value must fit in one byte: "100" parses but is refused.
  if (!address || !value || *value > 0xFF) {
    Say({{"Bad address or value\r\n"}, Prompt()}, at);
    return;
  }
  Board& board = BoardAt(Serving());
  // Only writes with a valid address and value are counted, since bad ones return before this.
  const MemoryFault* fault = MemoryFaultFor(board.id, false, ++board.writes, *address);
  if (fault != nullptr) NoteFault(board.id, FaultName(fault->kind));
  // A silent write neither changes memory nor answers.
  if (fault != nullptr && fault->kind == MemoryFault::Kind::kWriteSilent) return;
  // An ignored write is answered as if it were written but leaves memory unchanged; an unanswered
  // one, below, is written but gets no reply.
  const bool ignored = fault != nullptr && fault->kind == MemoryFault::Kind::kWriteIgnored;
  if (!ignored) board.memory.WriteByte(*address, static_cast<std::uint8_t>(*value));
  if (fault != nullptr && fault->kind == MemoryFault::Kind::kWriteUnanswered) return;
  // With echo on, the host's own ">WF ..." echo already stands on the line, so the prompt is all
  // that is added.
  if (scenario_.echo) {
    Say({Prompt()}, at);
  } else {
    Say({{">WF " + Hex(*address, 0, scenario_.upperHex) + " " + Hex(*value, 2, scenario_.upperHex) +
          "\r\n"},
         Prompt()},
        at);
  }
}

}  // namespace dl::sim
