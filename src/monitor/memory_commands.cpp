/*
 * Drives the monitor's "RB" and "WF" commands one byte at a time and builds 32-bit words out of
 * byte reads. ReadMemByte sends the address in hex and waits for ">RB". It then parses the echoed
 * address and the value. ReadMemWord calls it four times, from address + 3 down to address.
 */
#include "monitor/memory_commands.h"

#include "serial/keywords.h"
#include "serial/receive.h"

namespace dl {

MemRead ReadMemByte(const ComLine& line, std::uint32_t address, std::uint8_t& value,
                    MemReadMode mode) {
  value = 0;
  // Address 0x10120 goes out as "RB 10120 \r\n".
  SendString(line, Format("%s %lx \r\n", "RB", static_cast<unsigned long>(address)));
  // A download reads on either way: the echo check below tells a broken reply.
  const bool sawReply = WaitForKeywords(line, {">RB"}, kMemoryCommandLimitMs) == 0;
  if (!sawReply && mode == MemReadMode::kStopAtFailure) return MemRead::kFailed;
  std::uint32_t echo = 0;
  const HexNumber echoed = ReadHexNumber(line, echo);
  // A cut-short echo fails silently; only a whole echo naming another address, or a malformed one,
  // prints "Wrong address".
  if (echoed == HexNumber::kCutShort) return MemRead::kFailed;
  if (echoed != HexNumber::kWhole || echo != address) {
    line.console.Printf("Wrong address\n");
    return MemRead::kFailed;
  }
  std::uint32_t number = 0;
  const HexNumber whole = ReadHexNumber(line, number);
  // The low byte is kept even when the reply fails. A value of 0x1A3 leaves 0xA3 in `value`, but
  // the result is kFailed because it exceeds 0xFF.
  value = static_cast<std::uint8_t>(number & 0xFFu);
  return sawReply && whole == HexNumber::kWhole && number <= 0xFFu ? MemRead::kOk
                                                                   : MemRead::kFailed;
}

MemRead ReadMemWord(const ComLine& line, std::uint32_t address, std::uint32_t& value,
                    MemReadMode mode) {
  value = 0;
  MemRead status = MemRead::kOk;
  // Highest byte first. Bytes 12 34 56 78 at address .. address + 3 give 0x78563412.
  for (int i = 3; i >= 0; --i) {
    std::uint8_t byte = 0;
    if (ReadMemByte(line, address + static_cast<std::uint32_t>(i), byte, mode) != MemRead::kOk) {
      status = MemRead::kFailed;
      if (mode == MemReadMode::kStopAtFailure) break;
    }
    // Under kReadOn a failed byte still ORs in whatever value ReadMemByte left.
    value |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return status;
}

MemWrite WriteMemByte(const ComLine& line, std::uint32_t address, std::uint8_t value) {
  // Address 0x120 and value 0x5 go out as "WF 120 5 \r\n".
  SendString(line, Format("%s %lx %x \r\n", "WF", static_cast<unsigned long>(address),
                          static_cast<unsigned>(value)));
  if (WaitForKeywords(line, {">WF"}, kMemoryCommandLimitMs) != 0) return MemWrite::kUnconfirmed;
  (void)SkipLine(line);  // the rest of the echo's line: nothing in it matters
  return MemWrite::kEchoed;
}

}  // namespace dl
