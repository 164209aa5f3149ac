/*
 * Holds the operations on the application, boot and identity request lists. A new entry is built
 * in the slot at `count` through Adding(), checked by CheckBoardNumber and given a file by
 * StoreTargetFileName before the caller grows count. The per-type flags keep an all-boards request
 * and single-board requests of one type apart. ApplyDefaultRequests fills the first four slots of
 * two lists, and FindIdentityForType picks the identity one board receives.
 */
#include "download/request_lists.h"

#include <new>

#include "lif/library_kind.h"

namespace dl {

void ResetRequestList(BoardTargetList& list) {
  list = BoardTargetList{};
}

bool CheckBoardNumber(Console& console, BoardTargetList& list, std::string_view text) {
  const BoardTypeId type = list.Adding().boardType;
  std::uint8_t boardCount = 0;
  char letter = ' ';
  GetBoardCount(type, boardCount);
  GetBoardLetter(type, letter);
  // An empty text has no digit; it is refused like any other character that is no digit.
  const std::uint8_t number = text.empty() ? kNotHexDigit : HexDigitValue(text.front());

  // A single-board type has a count of 0, so only number 0 passes for it.
  if (number > boardCount) {
    console.Printf("Error: Invalid board number specified for '%c' board type.\n", letter);
    return false;
  }
  // A drive sled named twice. Only sled requests are compared with sled entries: a tower or rack
  // request (number 0) must not be taken for a repeat of an all-sleds request.
  if (type == BOARD_DRIVE_SLED) {
    for (std::uint32_t i = 0; i < list.count; ++i) {
      const BoardTarget& entry = list.entries[i];
      if (entry.boardType == BOARD_DRIVE_SLED && entry.boardNumber == number) {
        console.Printf("Error: Board number specified more than once for '%c' board type.\n",
                       letter);
        return false;
      }
    }
  }
  const auto row = static_cast<std::size_t>(type);
  // After number 0 for a type, any later single number of that type conflicts; after any single
  // number, a later 0 conflicts.
  const bool conflicts = number == 0 ? list.oneBoardRequested[row] : list.allBoardsRequested[row];
  if (conflicts) {
    console.Printf("Error: Cannot specify both '0' and other number for multi-board type '%c'.\n",
                   letter);
    return false;
  }
  (number == 0 ? list.allBoardsRequested : list.oneBoardRequested)[row] = true;
  return true;
}

bool StoreTargetFileName(Console& console, BoardTargetList& list,
                         std::optional<std::string_view> text) {
  if (!text || text->empty()) return true;
  try {
    list.Adding().ownFile.assign(*text);
  } catch (const std::bad_alloc&) {
    console.Printf("Error: Could not allcoate memory to store option filename.\n");
    return false;
  }
  return true;
}

bool IsDuplicateTarget(const BoardTargetList& list, BoardTypeId type, std::uint8_t number) {
  for (std::uint32_t i = 0; i < list.count; ++i) {
    if (list.entries[i].boardType == type && list.entries[i].boardNumber == number) return true;
  }
  return false;
}

std::optional<std::uint16_t> ParseIdentityValue(std::string_view text) {
  // For example, "0x12" puts 1 in bits 15..12 and 2 in bits 11..8, giving 0x1200; "0x", "12" and
  // "0x12345" give nothing.
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
  const std::string_view digits = text.substr(2);
  if (digits.size() > 4) return std::nullopt;
  std::uint16_t value = 0;
  int shift = 12;
  for (const char c : digits) {
    const std::uint8_t digit = HexDigitValue(c);
    if (digit > 15) return std::nullopt;
    // shift runs 12, 8, 4, 0 over at most four digits, so no digit is shifted below bit 0.
    value = static_cast<std::uint16_t>(value | (digit << shift));
    shift -= 4;
  }
  return value;
}

void ApplyDefaultRequests(BoardTargetList& application, BoardTargetList& identity) {
  struct Default {
    BoardTypeId type;
    std::uint16_t identityValue;
  };
  static constexpr std::array<Default, 4> kDefaults{{
      {BOARD_MAIN, 0xFFFF},
      {BOARD_DISPLAY, kLibraryIdentity},  // the display's personality is the library's identity
      {BOARD_PICKER, 0xFFFF},
      {BOARD_DRIVE_SLED, 0xF0FF},  // number 0: all sleds
  }};
  for (std::size_t i = 0; i < kDefaults.size(); ++i) {
    // Each slot is reset so that no earlier file name, number or flag carries over; the per-type
    // flags and any slots past the fourth are not touched.
    application.entries[i] = BoardTarget{};
    application.entries[i].boardType = kDefaults[i].type;
    application.entries[i].verifyFirst = true;
    identity.entries[i] = BoardTarget{};
    identity.entries[i].boardType = kDefaults[i].type;
    identity.entries[i].downloadBound = true;
    identity.entries[i].identityValue = kDefaults[i].identityValue;
  }
  // Both counts become 4, whatever the lists held before.
  application.count = kDefaults.size();
  identity.count = kDefaults.size();
}

std::optional<std::uint16_t> FindIdentityForType(const BoardTargetList& identity, BoardTypeId type,
                                                 std::uint8_t number) {
  std::optional<std::uint16_t> value;
  for (std::uint32_t i = 0; i < identity.count; ++i) {
    const BoardTarget& entry = identity.entries[i];
    if (entry.boardType != type) continue;
    // A later match overwrites an earlier one. With an all-boards value followed by a value for
    // board 2, board 2 gets the second value and board 1 the first.
    if (entry.boardNumber == 0 || entry.boardNumber == number) value = entry.identityValue;
  }
  return value;
}

}  // namespace dl
