// A board's personality and version text, found through the chain of addresses it keeps in its
// memory: the area's anchor holds the address D of a descriptor; D holds the address R of the
// version record and D + 4 the address P of the personality; R + 8 holds the address V of the
// 9-character version text. The personality is 16 bits, high byte at P.
//
// Every operation returns MemRead::kOk, or kFailed when a read of the chain failed; an
// address that could not be read is never followed further, and nothing is written through it.
// The reads take a MemReadMode (memory_commands.h): a download reads on, a survey stops at the
// first read that fails.
#pragma once

#include <cstdint>
#include <string>

#include "monitor/code_area.h"
#include "monitor/memory_commands.h"
#include "serial/com_port.h"

namespace dl {

inline constexpr std::size_t kVersionTextLength = 9;

[[nodiscard]] MemRead GetPersonalityAddress(const ComLine& line, CodeArea area,
                                            std::uint32_t& address,
                                            MemReadMode mode = MemReadMode::kReadOn);
[[nodiscard]] MemRead ReadPersonality(const ComLine& line, CodeArea area,
                                      std::uint16_t& personality,
                                      MemReadMode mode = MemReadMode::kReadOn);

enum class PersonalityWrite {
  kEchoed,       // both bytes written and echoed
  kUnreachable,  // P could not be read: nothing written
  kUnconfirmed,  // written, but an echo did not come
};

// Writes the high byte at P, then the low byte at P + 1. Writes nothing when P could not be read.
// Whether the value took, only reading it back tells.
[[nodiscard]] PersonalityWrite WritePersonality(const ComLine& line, CodeArea area,
                                                std::uint16_t personality);

[[nodiscard]] MemRead GetVersionAddress(const ComLine& line, CodeArea area, std::uint32_t& address,
                                        MemReadMode mode = MemReadMode::kReadOn);
// The 9 bytes at V as they are, NULs included (a board compares them as text up to the first).
[[nodiscard]] MemRead ReadVersionText(const ComLine& line, CodeArea area, std::string& text,
                                      MemReadMode mode = MemReadMode::kReadOn);
// The boot version text, then the application version text.
[[nodiscard]] MemRead ReadVersionTexts(const ComLine& line, std::string& bootText,
                                       std::string& applicationText);

enum class LibraryId { kRead, kNoConnect, kUnreadable };

// The library's identity: the display board's application personality. When it cannot be read,
// the display board is left connected.
[[nodiscard]] LibraryId GetLibId(const ComLine& line, std::uint16_t& identity,
                                 MemReadMode mode = MemReadMode::kReadOn);

}  // namespace dl
