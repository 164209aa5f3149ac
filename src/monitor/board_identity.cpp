#include "monitor/board_identity.h"

#include "monitor/board_connect.h"

namespace dl {

namespace {

// The descriptor of an area: the first link of both chains.
int ReadDescriptor(const ComLine& line, CodeArea area, std::uint32_t& descriptor,
                   MemReadMode mode) {
  return ReadMemWord(line, CodeAreaAnchor(area), descriptor, mode);
}

}  // namespace

int GetPersonalityAddress(const ComLine& line, CodeArea area, std::uint32_t& address,
                          MemReadMode mode) {
  address = 0;
  std::uint32_t descriptor = 0;
  if (ReadDescriptor(line, area, descriptor, mode) != MEM_READ_OK) return MEM_READ_FAILED;
  return ReadMemWord(line, descriptor + 4, address, mode);
}

int ReadPersonality(const ComLine& line, CodeArea area, std::uint16_t& personality,
                    MemReadMode mode) {
  personality = 0;
  std::uint32_t address = 0;
  if (GetPersonalityAddress(line, area, address, mode) != MEM_READ_OK) return MEM_READ_FAILED;
  std::uint8_t low = 0;
  std::uint8_t high = 0;
  const int lowRead = ReadMemByte(line, address + 1, low, mode);
  if (lowRead != MEM_READ_OK && mode == MemReadMode::kStopAtFailure) return MEM_READ_FAILED;
  const int highRead = ReadMemByte(line, address, high, mode);
  personality = static_cast<std::uint16_t>(high << 8 | low);
  return lowRead == MEM_READ_OK && highRead == MEM_READ_OK ? MEM_READ_OK : MEM_READ_FAILED;
}

int WritePersonality(const ComLine& line, CodeArea area, std::uint16_t personality) {
  std::uint32_t address = 0;
  if (GetPersonalityAddress(line, area, address) != MEM_READ_OK)
    return PERSONALITY_WRITE_UNREACHABLE;
  const int high = WriteMemByte(line, address, static_cast<std::uint8_t>(personality >> 8));
  const int low = WriteMemByte(line, address + 1, static_cast<std::uint8_t>(personality & 0xFFu));
  return high == MEM_WRITE_OK && low == MEM_WRITE_OK ? PERSONALITY_WRITE_OK
                                                     : PERSONALITY_WRITE_UNCONFIRMED;
}

int GetVersionAddress(const ComLine& line, CodeArea area, std::uint32_t& address,
                      MemReadMode mode) {
  address = 0;
  std::uint32_t descriptor = 0;
  std::uint32_t record = 0;
  if (ReadDescriptor(line, area, descriptor, mode) != MEM_READ_OK) return MEM_READ_FAILED;
  if (ReadMemWord(line, descriptor, record, mode) != MEM_READ_OK) return MEM_READ_FAILED;
  return ReadMemWord(line, record + 8, address, mode);
}

int ReadVersionText(const ComLine& line, CodeArea area, std::string& text, MemReadMode mode) {
  text.clear();
  std::uint32_t address = 0;
  if (GetVersionAddress(line, area, address, mode) != MEM_READ_OK) return MEM_READ_FAILED;
  int status = MEM_READ_OK;
  for (std::uint32_t i = 0; i < kVersionTextLength; ++i) {
    std::uint8_t byte = 0;
    if (ReadMemByte(line, address + i, byte, mode) != MEM_READ_OK) {
      status = MEM_READ_FAILED;
      if (mode == MemReadMode::kStopAtFailure) break;
    }
    text += static_cast<char>(byte);
  }
  return status;
}

int ReadVersionTexts(const ComLine& line, std::string& bootText, std::string& applicationText) {
  const int boot = ReadVersionText(line, CODE_AREA_BOOT, bootText);
  const int application = ReadVersionText(line, CODE_AREA_APPLICATION, applicationText);
  return boot == MEM_READ_OK && application == MEM_READ_OK ? MEM_READ_OK : MEM_READ_FAILED;
}

int GetLibId(const ComLine& line, std::uint16_t& identity, MemReadMode mode) {
  if (!ConnectBoard(line, BOARD_DISPLAY, 0, kConnectLimitMs)) {
    line.console.Printf("GetLibId: Cannot connect to display board.\n");
    return LIBRARY_ID_NO_CONNECT;
  }
  std::uint16_t personality = 0;
  if (ReadPersonality(line, CODE_AREA_APPLICATION, personality, mode) != MEM_READ_OK) {
    line.console.Printf("GetLibId: Cannot read the display board's personality.\n");
    return LIBRARY_ID_UNREADABLE;
  }
  identity = personality;
  DisconnectBoard(line, kDisconnectLimitMs);
  return LIBRARY_ID_OK;
}

}  // namespace dl
