#include "monitor/memory_commands.h"

#include "serial/keywords.h"
#include "serial/receive.h"

namespace dl {

int ReadMemByte(const ComLine& line, std::uint32_t address, std::uint8_t& value, MemReadMode mode) {
  value = 0;
  SendString(line, Format("%s %lx \r\n", "RB", static_cast<unsigned long>(address)));
  // A download reads on either way: the echo check below tells a broken reply.
  const bool sawReply = WaitForKeywords(line, {">RB"}, kMemoryCommandLimitMs) == 0;
  if (!sawReply && mode == MemReadMode::kStopAtFailure) return MEM_READ_FAILED;
  std::uint32_t echo = 0;
  const int echoed = ReadHexNumber(line, echo);
  if (echoed == HEX_NUMBER_CUT_SHORT) return MEM_READ_FAILED;
  if (echoed != HEX_NUMBER_WHOLE || echo != address) {
    line.console.Printf("Wrong address\n");
    return MEM_READ_FAILED;
  }
  std::uint32_t number = 0;
  const int whole = ReadHexNumber(line, number);
  value = static_cast<std::uint8_t>(number & 0xFFu);
  return sawReply && whole == 0 && number <= 0xFFu ? MEM_READ_OK : MEM_READ_FAILED;
}

int ReadMemWord(const ComLine& line, std::uint32_t address, std::uint32_t& value,
                MemReadMode mode) {
  value = 0;
  int status = MEM_READ_OK;
  for (int i = 3; i >= 0; --i) {
    std::uint8_t byte = 0;
    if (ReadMemByte(line, address + static_cast<std::uint32_t>(i), byte, mode) != MEM_READ_OK) {
      status = MEM_READ_FAILED;
      if (mode == MemReadMode::kStopAtFailure) break;
    }
    value |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return status;
}

int WriteMemByte(const ComLine& line, std::uint32_t address, std::uint8_t value) {
  SendString(line, Format("%s %lx %x \r\n", "WF", static_cast<unsigned long>(address),
                          static_cast<unsigned>(value)));
  if (WaitForKeywords(line, {">WF"}, kMemoryCommandLimitMs) != 0) return MEM_WRITE_UNCONFIRMED;
  SkipLine(line);
  return MEM_WRITE_OK;
}

}  // namespace dl
