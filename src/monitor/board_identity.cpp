/*
 * Follows a board's chain of addresses through single-byte monitor reads to read or write the
 * personality and version text of either code area. ReadDescriptor fetches the word at the area's
 * anchor. GetPersonalityAddress and GetVersionAddress walk one or two more words from there, and
 * the read and write operations then work byte by byte at the address found. Each walk returns
 * kFailed at the first word read that fails, so an unread link is never followed. GetLibId wraps a
 * personality read in a connect to the display board and, on success, a disconnect.
 */
#include "monitor/board_identity.h"

#include "monitor/board_connect.h"

namespace dl {

namespace {

// The descriptor of an area: the first link of both chains.
MemRead ReadDescriptor(const ComLine& line, CodeArea area, std::uint32_t& descriptor,
                       MemReadMode mode) {
  return ReadMemWord(line, CodeAreaAnchor(area), descriptor, mode);
}

}  // namespace

MemRead GetPersonalityAddress(const ComLine& line, CodeArea area, std::uint32_t& address,
                              MemReadMode mode) {
  // Cleared first so that a failed walk leaves 0 in `address` rather than an earlier caller's
  // value.
  address = 0;
  std::uint32_t descriptor = 0;
  if (ReadDescriptor(line, area, descriptor, mode) != MemRead::kOk) return MemRead::kFailed;
  // The personality's address is the descriptor's second word: with a descriptor of 0x2000, the
  // word at 0x2004..0x2007 is read.
  return ReadMemWord(line, descriptor + 4, address, mode);
}

MemRead ReadPersonality(const ComLine& line, CodeArea area, std::uint16_t& personality,
                        MemReadMode mode) {
  personality = 0;
  std::uint32_t address = 0;
  if (GetPersonalityAddress(line, area, address, mode) != MemRead::kOk) return MemRead::kFailed;
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  // The low byte at P + 1 is read first. With kStopAtFailure, a failure here returns before the
  // high byte is asked for, and `personality` stays 0.
  const MemRead lowRead = ReadMemByte(line, address + 1, low, mode);
  if (lowRead != MemRead::kOk && mode == MemReadMode::kStopAtFailure) return MemRead::kFailed;
  const MemRead highRead = ReadMemByte(line, address, high, mode);
  // High byte 0x12 at P and low byte 0x34 at P + 1 give 0x1234. With kReadOn this is assembled
  // even when a read failed, but the result then says kFailed.
  personality = static_cast<std::uint16_t>(high << 8 | low);
  return lowRead == MemRead::kOk && highRead == MemRead::kOk ? MemRead::kOk : MemRead::kFailed;
}

PersonalityWrite WritePersonality(const ComLine& line, CodeArea area, std::uint16_t personality) {
  std::uint32_t address = 0;
  // The address walk uses the default kReadOn mode.
  if (GetPersonalityAddress(line, area, address) != MemRead::kOk)
    return PersonalityWrite::kUnreachable;
  // Both bytes are written even when the first echo is missing. Either missing echo makes the
  // result kUnconfirmed.
  const MemWrite high = WriteMemByte(line, address, static_cast<std::uint8_t>(personality >> 8));
  const MemWrite low =
      WriteMemByte(line, address + 1, static_cast<std::uint8_t>(personality & 0xFFu));
  return high == MemWrite::kEchoed && low == MemWrite::kEchoed ? PersonalityWrite::kEchoed
                                                               : PersonalityWrite::kUnconfirmed;
}

MemRead GetVersionAddress(const ComLine& line, CodeArea area, std::uint32_t& address,
                          MemReadMode mode) {
  address = 0;
  std::uint32_t descriptor = 0;
  std::uint32_t record = 0;
  if (ReadDescriptor(line, area, descriptor, mode) != MemRead::kOk) return MemRead::kFailed;
  // The descriptor's first word is the version record R. The text's address is then the record's
  // third word, at R + 8.
  if (ReadMemWord(line, descriptor, record, mode) != MemRead::kOk) return MemRead::kFailed;
  return ReadMemWord(line, record + 8, address, mode);
}

MemRead ReadVersionText(const ComLine& line, CodeArea area, std::string& text, MemReadMode mode) {
  text.clear();
  std::uint32_t address = 0;
  if (GetVersionAddress(line, area, address, mode) != MemRead::kOk) return MemRead::kFailed;
  MemRead status = MemRead::kOk;
  // With kStopAtFailure the loop breaks before appending the failed byte, so `text` holds only the
  // bytes read before it. With kReadOn a failed byte still appends whatever value the read left
  // and the loop goes on.
  for (std::uint32_t i = 0; i < kVersionTextLength; ++i) {
    std::uint8_t byte = 0;
    if (ReadMemByte(line, address + i, byte, mode) != MemRead::kOk) {
      status = MemRead::kFailed;
      if (mode == MemReadMode::kStopAtFailure) break;
    }
    text += static_cast<char>(byte);
  }
  return status;
}

MemRead ReadVersionTexts(const ComLine& line, std::string& bootText, std::string& applicationText) {
  // Both texts are always read, each with kReadOn, even when the boot text failed.
  const MemRead boot = ReadVersionText(line, CodeArea::CODE_AREA_BOOT, bootText);
  const MemRead application =
      ReadVersionText(line, CodeArea::CODE_AREA_APPLICATION, applicationText);
  return boot == MemRead::kOk && application == MemRead::kOk ? MemRead::kOk : MemRead::kFailed;
}

LibraryId GetLibId(const ComLine& line, std::uint16_t& identity, MemReadMode mode) {
  // The display board is number 0 of its type. This is a first connect, so it gets the long 40 s
  // limit.
  if (ConnectBoard(line, BOARD_DISPLAY, 0, kConnectLimitMs) != ConnectAnswer::kAlive) {
    line.console.Printf("GetLibId: Cannot connect to display board.\n");
    return LibraryId::kNoConnect;
  }
  std::uint16_t personality = 0;
  if (ReadPersonality(line, CodeArea::CODE_AREA_APPLICATION, personality, mode) != MemRead::kOk) {
    line.console.Printf("GetLibId: Cannot read the display board's personality.\n");
    // Returns without a disconnect and without touching `identity`, which keeps the caller's
    // value.
    return LibraryId::kUnreadable;
  }
  identity = personality;
  // Reached only after a good read, so the line is handed back only on this path.
  DisconnectBoard(line, kDisconnectLimitMs);
  return LibraryId::kRead;
}

}  // namespace dl
