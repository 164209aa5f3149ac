// What the far end of the serial line says in a fuzz run, as a byte string the fuzzer can mutate,
// and the peer that says it.
//
// The string is the library's bytes with five marks among them:
//   0xFE      the rest waits for the host's next write (one more chunk of the reply is released
//             each time the host writes, so a reply follows the command it answers);
//   0xFF h l  the next byte (or the hang-up) comes h * 256 + l milliseconds after the byte before
//             it was taken, or after the write that released it, whichever is later;
//   0xFD      the line is closed once everything before has been taken;
//   0xFB      the bytes from here to the end are said again and again once the script has run
//             out, for ever: one every kLoopByteGapMs, never waiting for a write (a far end that
//             never goes silent); only the first such mark counts;
//   0xFC b    the byte b itself (for a byte of value 0xFB to 0xFF).
// A mark cut short at the end is ignored. Everything after a hang-up is never delivered, and a
// script that hangs up does not loop.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/fake/serial_peer.h"

namespace dl::fuzz {

using fake::Micros;

inline constexpr std::uint8_t kLoopMark = 0xFB;
inline constexpr std::uint8_t kLiteralMark = 0xFC;
inline constexpr std::uint8_t kHangUpMark = 0xFD;
inline constexpr std::uint8_t kWaitMark = 0xFE;
inline constexpr std::uint8_t kDelayMark = 0xFF;

struct ScriptItem {
  std::uint8_t value = 0;
  bool hangUp = false;
  std::uint32_t delayMs = 0;  // before it, as the format says
  std::uint32_t chunk = 0;    // released by the host's chunk-th write (0: from the start)
};

// The pace of a loop's bytes: a far end that talks on, a quarter as fast as the line could carry
// it, so that waits with a limit in milliseconds see time pass while the talk goes on.
inline constexpr std::uint32_t kLoopByteGapMs = 1;

struct Script {
  std::vector<ScriptItem> items;
  std::uint64_t totalDelayMs = 0;       // every pause of the script added up (one pass of a loop)
  std::optional<std::size_t> loopFrom;  // the first item said again and again, if any
};

Script ParseScript(std::span<const std::uint8_t> bytes);

// Writes a script in the format above, for seeds.
class ScriptWriter {
 public:
  void Byte(std::uint8_t value, std::uint32_t delayMs);
  void HangUp(std::uint32_t delayMs);
  void WaitForWrite() { bytes_.push_back(kWaitMark); }
  void LoopFromHere() { bytes_.push_back(kLoopMark); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  void Delay(std::uint32_t delayMs);
  std::vector<std::uint8_t> bytes_;
};

// The far end that says a script. Subclasses watch the line by overriding and calling through.
class ScriptPeer : public fake::SerialPeer {
 public:
  explicit ScriptPeer(Script script) : script_(std::move(script)) {}

  void Receive(std::span<const std::uint8_t> bytes, Micros now) override;
  std::optional<Micros> NextByteAt(Micros now) override;
  std::uint8_t TakeByte(Micros now) override;
  bool HungUp(Micros now) override;

  std::uint64_t writes() const { return releases_.size(); }

 private:
  // The next item once its chunk is released, with the time it is ready.
  const ScriptItem* Front(Micros& readyAt) const;

  Script script_;
  std::size_t next_ = 0;          // counts on past the items' end while a loop is said
  std::vector<Micros> releases_;  // when each write released its chunk (chunk 1 onwards)
  Micros lastTaken_{0};
};

}  // namespace dl::fuzz
