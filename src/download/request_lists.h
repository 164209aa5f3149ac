// The three request lists (application, boot and identity) and the operations that add to them,
// complete them with the defaults and answer questions about them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "lif/board_types.h"

namespace dl {

// One request for one board.
struct BoardTarget {
  BoardTypeId boardType = BOARD_NONE;
  // 0 for a single-board type, or all boards of a multi-board type; else one board, 1..n.
  std::uint8_t boardNumber = 0;
  // Identity list only: true when the application download gives the board its identity
  // (K and the defaults), false for a change of its own (I).
  bool downloadBound = false;
  std::uint16_t identityValue = 0;  // identity list only
  // Application and boot lists: the request's own image file; empty when it uses the LIF file.
  std::string ownFile;
  // Application and boot lists: ask the board first and skip it when it is current (defaults).
  bool verifyFirst = false;
};

// No two entries share type and number, and a multi-board type has either its one all-boards
// entry or entries for single boards, so a list never holds more entries than this.
constexpr std::size_t MaxDistinctTargets() {
  std::size_t total = 0;
  for (const char letter : std::string_view("MDPSTR")) {
    for (const BoardType& row : kBoardTypes) {
      if (row.letter == letter) total += row.boardCount == 0 ? 1 : std::size_t(row.boardCount);
    }
  }
  return total;
}

inline constexpr std::size_t kTargetSlots = 20;
static_assert(MaxDistinctTargets() < kTargetSlots, "a list must always have a free slot");

struct BoardTargetList {
  std::uint32_t count = 0;  // entries 0..count-1 are in the list
  std::array<BoardTarget, kTargetSlots> entries{};
  // Per board type: an all-boards request (number 0) / a single-board request is in the list.
  std::array<bool, kBoardTypeCount> allBoardsRequested{};
  std::array<bool, kBoardTypeCount> oneBoardRequested{};

  // The entry being added: the slot at count. It joins the list when count grows.
  BoardTarget& Adding() { return entries[count]; }
};

// Empties a list: no entries, no file names, no per-type flags.
void ResetRequestList(BoardTargetList& list);

// Checks the board number whose digit starts `text` for the entry being added (its board type is
// already set), and records an all-boards or one-board request for the type. True, or false after
// a message.
[[nodiscard]] bool CheckBoardNumber(Console& console, BoardTargetList& list, std::string_view text);

// Gives the entry being added its own file; an absent or empty text stores nothing. True, or false
// after a message when there is no memory for the name.
[[nodiscard]] bool StoreTargetFileName(Console& console, BoardTargetList& list,
                                       std::optional<std::string_view> text);

// True when an entry of the list has this board type and number.
bool IsDuplicateTarget(const BoardTargetList& list, BoardTypeId type, std::uint8_t number);

// Reads "0x" and one to four hex digits, the first digit giving bits 15..12 (so 0xF1 reads as
// 0xF100); nothing for any other text.
std::optional<std::uint16_t> ParseIdentityValue(std::string_view text);

// The requests that a LIF file alone stands for: main, display, picker and all drive sleds, each
// checked before its download, and their download-bound identities.
void ApplyDefaultRequests(BoardTargetList& application, BoardTargetList& identity);

// The identity value that the list gives one board: the last request of its type that names
// either this board number or all boards of the type (number 0); nullopt when there is none. A
// value asked for one drive sled thus goes to that sled alone; the single-board kinds always have
// number 0.
std::optional<std::uint16_t> FindIdentityForType(const BoardTargetList& identity, BoardTypeId type,
                                                 std::uint8_t number);

}  // namespace dl
