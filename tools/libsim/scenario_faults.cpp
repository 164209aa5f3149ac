// The scenario keys for what goes wrong: one board's faults ("fault BOARD KIND ..."), a board's
// own block size, the version query that goes unanswered, and commands answered after a babble.
#include <map>

#include "monitor_words.h"
#include "scenario_parse.h"

namespace dl::sim::scenario_parse {

namespace {

using Field = std::optional<std::uint32_t> BoardFaults::*;

// "N" within [low, high], or "off".
std::string SetOptional(BoardFaults& faults, Field field, const Args& a, std::uint32_t low) {
  // "off" is tested before any number is read because Number("off") fails; it clears the field, so
  // the fault is no longer set.
  if (a.size() == 1 && a[0] == "off") {
    faults.*field = std::nullopt;
    return {};
  }
  // Anything but exactly one word gives no number and so the same error as a bad number. The
  // number must be at least `low`: with low 2 (repeat_at), "1" is refused and "2" is stored.
  const auto n = a.size() == 1 ? Number(a[0]) : std::nullopt;
  if (!n || *n < low) return "wants off or one number from " + std::to_string(low);
  faults.*field = *n;
  return {};
}

// "always", "nth N" or "at ADDRESS".
std::optional<FaultWhen> When(const Args& a) {
  // "always" gives a default-constructed FaultWhen and takes no further word.
  if (a.size() == 1 && a[0] == "always") return FaultWhen{};
  if (a.size() != 2) return std::nullopt;
  const auto n = Number(a[1]);
  if (!n) return std::nullopt;
  // nth counts from 1, so "nth 0" is refused; "at" takes any number as an address, 0 included.
  if (a[0] == "nth" && *n >= 1) return FaultWhen{FaultWhen::Kind::kNth, *n};
  if (a[0] == "at") return FaultWhen{FaultWhen::Kind::kAt, *n};
  // Any other first word, or "always" followed by a second word, gives nothing.
  return std::nullopt;
}

// Appends one memory fault, so several lines for one board add several faults and none replaces
// another. For a babbling kind the first word is the babble time: "rb_babble 200 nth 3" stores ms
// 200 and leaves "nth 3" for When. The fault is appended only once every word has parsed, so an
// error leaves the list as it was.
std::string AddMemoryFault(BoardFaults& faults, MemoryFault::Kind kind, bool babble,
                           const Args& a) {
  MemoryFault fault;
  fault.kind = kind;
  // A copy, so the babble time can be erased without touching the caller's words.
  Args rest = a;
  if (babble) {
    const auto ms = !rest.empty() ? Number(rest[0]) : std::nullopt;
    if (!ms || *ms > 3600000) return "wants a babble time in ms (up to 3600000) and when";
    fault.ms = *ms;
    rest.erase(rest.begin());
  }
  const auto when = When(rest);
  if (!when) return "wants when it strikes: always, nth N or at ADDRESS";
  fault.when = *when;
  faults.memory.push_back(fault);
  return {};
}

// Returns an error text, or an empty text when `faults` was changed. Every return value depends
// only on `kind` and `a`, never on what `faults` already holds, which is what lets FaultKey test a
// line on one board's copy and then apply it to many.
std::string SetFault(BoardFaults& faults, std::string_view kind, const Args& a) {
  using M = MemoryFault::Kind;
  // Each name gives its MemoryFault kind and whether a babble time comes before "when".
  static const std::map<std::string_view, std::pair<M, bool>> kMemory{
      {"rb_wrong_echo", {M::kReadWrongEcho, false}},
      {"rb_silent", {M::kReadSilent, false}},
      {"rb_babble", {M::kReadBabble, true}},
      {"rb_babble_value", {M::kReadBabbleValue, true}},
      {"wf_silent", {M::kWriteSilent, false}},
      {"wf_ignored", {M::kWriteIgnored, false}},
      {"wf_unanswered", {M::kWriteUnanswered, false}}};
  if (const auto it = kMemory.find(kind); it != kMemory.end())
    return AddMemoryFault(faults, it->second.first, it->second.second, a);
  if (kind == "off") {
    if (!a.empty()) return "off wants nothing after it";
    // Resets every field of this board's faults to the BoardFaults defaults, the list of memory
    // faults included.
    faults = {};
    return {};
  }
  if (kind == "silent_after") {
    return SetSilentAfter(a, faults.silentAfterRequests, faults.silentAttempts,
                          "silent_after wants off, or N [DOWNLOADS]");
  }
  if (kind == "beyond_end_at") {
    if (a.size() == 1 && a[0] == "off") {
      faults.beyondEndAt = std::nullopt;
      return {};
    }
    const std::string wants = "beyond_end_at wants off, or N [OFFSET]";
    if (a.empty() || a.size() > 2) return wants;
    // A missing or unreadable N becomes 0 and is refused by the n < 1 test below. With no OFFSET
    // the default of a fresh BoardFaults is stored, not the board's current offset: "beyond_end_at
    // 3" resets an offset set earlier.
    const std::uint32_t n = Number(a[0]).value_or(0);
    const auto offset = a.size() == 2 ? Number(a[1]) : BoardFaults{}.beyondEndOffset;
    if (n < 1 || !offset) return wants;
    faults.beyondEndAt = n;
    faults.beyondEndOffset = *offset;
    return {};
  }
  // Each key gives the field it sets and the smallest number it takes: repeat_at and repeat_from
  // need at least 2, hashes_from and connect_babble accept 0.
  static const std::map<std::string_view, std::pair<Field, std::uint32_t>> kCounts{
      {"wrong_letter_at", {&BoardFaults::wrongLetterAt, 1}},
      {"wrong_number_at", {&BoardFaults::wrongNumberAt, 1}},
      {"hang_up_after", {&BoardFaults::hangUpAfter, 1}},
      {"repeat_at", {&BoardFaults::repeatAt, 2}},
      {"repeat_from", {&BoardFaults::repeatFrom, 2}},
      {"hashes_from", {&BoardFaults::hashesFrom, 0}},
      {"connect_babble", {&BoardFaults::connectBabbleMs, 0}}};
  if (const auto it = kCounts.find(kind); it != kCounts.end()) {
    const std::string error = SetOptional(faults, it->second.first, a, it->second.second);
    // The key is put in front of the error: "repeat_at wants off or one number from 2".
    return error.empty() ? error : std::string(kind) + " " + error;
  }
  return "knows no fault " + Excerpt(kind);
}

}  // namespace

Handler FaultKey() {
  return [](Scenario& s, const Args& a) -> std::string {
    // The line is "fault BOARD KIND [VALUES]"; the board word may name several boards (S, all).
    if (a.size() < 2) return "wants a board, a fault and its values";
    const auto boards = Named(s, a[0]);
    if (boards.empty()) return "names no board: " + Excerpt(a[0]);
    const Args rest(a.begin() + 2, a.end());
    // Checked on a copy first, so that a bad line changes no board.
    BoardFaults check = boards.front()->faults;
    const std::string error = SetFault(check, a[1], rest);
    if (!error.empty()) return error;
    // The result is not looked at: the same kind and words already passed on the copy.
    for (BoardSetup* board : boards)
      SetFault(board->faults, a[1], rest);
    return {};
  };
}

// One word sets the block size of the whole scenario; "BOARD N" or "BOARD off" sets or clears the
// size held by each named board.
Handler BlockKey() {
  return [](Scenario& s, const Args& a) -> std::string {
    // 0x10000 is 65536, the largest size accepted.
    constexpr std::uint32_t kLargest = 0x10000;
    const std::string wants = "wants [BOARD] one number from 1 to 65536 (or BOARD off)";
    // A single word is always read as a size, never as a board, so "M" alone is refused as not a
    // number.
    if (a.size() == 1) {
      const auto n = Number(a[0]);
      if (!n || *n < 1 || *n > kLargest) return wants;
      s.blockSize = *n;
      return {};
    }
    if (a.size() != 2) return wants;
    const auto boards = Named(s, a[0]);
    if (boards.empty()) return "names no board: " + Excerpt(a[0]);
    std::optional<std::uint32_t> size;
    // For "off", `size` stays empty and each named board's own size is cleared.
    if (a[1] != "off") {
      size = Number(a[1]);
      if (!size || *size < 1 || *size > kLargest) return wants;
    }
    for (BoardSetup* board : boards)
      board->blockSize = size;
    return {};
  };
}

// Takes a named setting or a positive count N; a count selects kFirstAsks and stores N.
Handler VerSilentKey() {
  return [](Scenario& s, const Args& a) -> std::string {
    static const std::map<std::string_view, VerSilence> kNamed{
        {"off", VerSilence::kNever},
        {"always", VerSilence::kAlways},
        {"until_run", VerSilence::kUntilRun}};
    if (a.size() != 1) return "wants off, always, until_run or a number of queries";
    if (const auto it = kNamed.find(a[0]); it != kNamed.end()) {
      s.verSilence = it->second;
      return {};
    }
    const auto n = Number(a[0]);
    // "0" is refused with the same text as a word that is not a number; "off" is the way to turn
    // it off.
    if (!n || *n == 0) return "wants off, always, until_run or a number of queries";
    // The count is stored only on this path; a named setting leaves any earlier count in
    // verSilentAsks untouched.
    s.verSilence = VerSilence::kFirstAsks;
    s.verSilentAsks = *n;
    return {};
  };
}

Handler BabbleOnKey() {
  return [](Scenario& s, const Args& a) -> std::string {
    const std::string wants = "wants off, or a command word and MS, forever or off";
    if (a.size() == 1 && a[0] == "off") {
      // "off" alone clears the whole map, while "WORD off" below removes a single command.
      s.babbleOn.clear();
      return {};
    }
    if (a.size() != 2 || !IsMonitorCommand(a[0])) return wants;
    // Keys are upper-cased, so "ver" and "VER" share one entry, and a later line for the same word
    // replaces the earlier one.
    const std::string word = UpperCase(a[0]);
    if (a[1] == "off") {
      // Erasing a word that has no entry is no error.
      s.babbleOn.erase(word);
      return {};
    }
    if (a[1] == "forever") {
      // An empty value stands for "forever": the command is never answered.
      s.babbleOn[word] = std::nullopt;
      return {};
    }
    const auto ms = Number(a[1]);
    // 3600000 ms is one hour, the same bound as a babble time in AddMemoryFault.
    if (!ms || *ms > 3600000) return wants + " (MS up to 3600000)";
    s.babbleOn[word] = *ms;
    return {};
  };
}

}  // namespace dl::sim::scenario_parse
