// Single bytes of a board's memory, read with "RB" and written with "WF".
//
// A read whose answer does not come whole (the ">RB" never seen in time, an address echo that is
// not the address asked for or that a time-out cut short, a value that does not arrive or does not
// fit a byte) is reported as failed, so that nothing read off a broken line is ever written back
// to a board. A write is confirmed by its ">WF" echo; whether it took, only a read tells.
#pragma once

#include <cstdint>

#include "serial/com_port.h"

namespace dl {

enum class MemRead { kOk, kFailed };
enum class MemWrite { kEchoed, kUnconfirmed };  // unconfirmed: no ">WF" in time

inline constexpr std::uint32_t kMemoryCommandLimitMs = 36000;

// What reads go on with after one that failed. A download reads on: every byte of a word is asked
// for, and the address echo is read even when the reply's ">RB" did not come. A survey stops at
// the first failure: a board that has gone quiet would otherwise cost a character time limit for
// every byte and echo still to come, a minute for a board instead of seconds.
enum class MemReadMode { kReadOn, kStopAtFailure };

// Reads the byte at `address` into `value` (0 when the address echo is wrong, after "Wrong
// address\n"; the value is then left on the line). An echo that a time-out cut short fails the
// read without that message: nothing says the board named another address. With kStopAtFailure a
// read whose ">RB" did not come fails there.
[[nodiscard]] MemRead ReadMemByte(const ComLine& line, std::uint32_t address, std::uint8_t& value,
                                  MemReadMode mode = MemReadMode::kReadOn);

// The little-endian 32-bit value at address .. address + 3, read from the highest byte down. With
// kReadOn all four bytes are asked for even when one of them fails.
[[nodiscard]] MemRead ReadMemWord(const ComLine& line, std::uint32_t address, std::uint32_t& value,
                                  MemReadMode mode = MemReadMode::kReadOn);

// Writes one byte: kEchoed when the board echoed ">WF" in time (the rest of that line is then
// passed over), kUnconfirmed when it did not.
[[nodiscard]] MemWrite WriteMemByte(const ComLine& line, std::uint32_t address, std::uint8_t value);

}  // namespace dl
