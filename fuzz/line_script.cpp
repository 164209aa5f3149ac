/*
 * Reads the script byte string into items, each tagged with the count of host writes that releases
 * it and the pause before it, writes that format for seeds, and says a read script as a serial
 * peer. ScriptPeer's Receive stores the time of each host write; Front picks the next item from
 * those times and the time of the last taken byte. NextByteAt, TakeByte and HungUp all go through
 * Front, and TakeByte uses Front's item unchecked, so it needs NextByteAt to have given a time.
 */
#include "line_script.h"

#include <algorithm>
#include <chrono>

namespace dl::fuzz {

Script ParseScript(std::span<const std::uint8_t> bytes) {
  Script script;
  script.items.reserve(bytes.size());
  // Pauses add up until the next item takes them: FF 00 05 FF 00 03 'A' gives 'A' a delayMs of 8.
  std::uint32_t chunk = 0;
  std::uint32_t delay = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    if (b == kLoopMark) {
      // The first loop mark wins; loopFrom is the index the next item will get.
      if (!script.loopFrom) script.loopFrom = script.items.size();
      continue;
    }
    if (b == kWaitMark) {
      ++chunk;
      continue;
    }
    if (b == kDelayMark) {
      // A delay mark without both argument bytes ends the reading there.
      if (i + 2 >= bytes.size()) break;
      const std::uint32_t ms = static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2];
      delay += ms;
      script.totalDelayMs += ms;
      i += 2;
      continue;
    }
    ScriptItem item;
    item.delayMs = delay;
    item.chunk = chunk;
    delay = 0;
    if (b == kHangUpMark) {
      item.hangUp = true;
      script.items.push_back(item);
      script.loopFrom.reset();  // a closed line says nothing more
      break;
    }
    if (b == kLiteralMark) {
      if (i + 1 >= bytes.size()) break;
      item.value = bytes[++i];
    } else {
      item.value = b;
    }
    script.items.push_back(item);
  }
  // A loop mark with no item after it gives no loop, so Front never takes a modulo by zero.
  if (script.loopFrom && *script.loopFrom >= script.items.size()) script.loopFrom.reset();
  return script;
}

void ScriptWriter::Delay(std::uint32_t delayMs) {
  while (delayMs > 0) {
    // Long pauses are split to fit two bytes: 70000 ms becomes 65535 and 4465.
    const std::uint32_t ms = std::min<std::uint32_t>(delayMs, 0xFFFF);
    bytes_.push_back(kDelayMark);
    bytes_.push_back(static_cast<std::uint8_t>(ms >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(ms & 0xFF));
    delayMs -= ms;
  }
}

void ScriptWriter::Byte(std::uint8_t value, std::uint32_t delayMs) {
  Delay(delayMs);
  // Bytes 0xFB to 0xFF would read as marks, so each gets the literal mark in front.
  if (value >= kLoopMark) bytes_.push_back(kLiteralMark);
  bytes_.push_back(value);
}

void ScriptWriter::HangUp(std::uint32_t delayMs) {
  Delay(delayMs);
  bytes_.push_back(kHangUpMark);
}

const ScriptItem* ScriptPeer::Front(Micros& readyAt) const {
  const std::size_t count = script_.items.size();
  if (next_ >= count) {
    if (!script_.loopFrom) return nullptr;
    // Said again: no pauses of its own, no waiting for writes, just the steady pace.
    const std::size_t from = *script_.loopFrom;
    readyAt = lastTaken_ + std::chrono::milliseconds(kLoopByteGapMs);
    // With 10 items, loopFrom 7 and next_ 14, the item said is 7 + (14 - 10) % 3 = 8.
    return &script_.items[from + (next_ - count) % (count - from)];
  }
  const ScriptItem& item = script_.items[next_];
  // Chunk n needs n host writes, so item chunks wait until releases_ holds that many times.
  if (item.chunk > releases_.size()) return nullptr;  // its write has not come yet
  const Micros released = item.chunk == 0 ? Micros{0} : releases_[item.chunk - 1];
  readyAt = std::max(released, lastTaken_) + std::chrono::milliseconds(item.delayMs);
  return &item;
}

void ScriptPeer::Receive(std::span<const std::uint8_t> /*bytes*/, Micros now) {
  releases_.push_back(now);
}

std::optional<Micros> ScriptPeer::NextByteAt(Micros /*now*/) {
  Micros readyAt{0};
  const ScriptItem* item = Front(readyAt);
  if (item == nullptr || item->hangUp) return std::nullopt;
  return readyAt;
}

std::uint8_t ScriptPeer::TakeByte(Micros now) {
  Micros readyAt{0};
  const std::uint8_t value = Front(readyAt)->value;
  ++next_;
  lastTaken_ = now;
  return value;
}

bool ScriptPeer::HungUp(Micros now) {
  Micros readyAt{0};
  const ScriptItem* item = Front(readyAt);
  // A hang-up counts only once its own pause has passed.
  return item != nullptr && item->hangUp && readyAt <= now;
}

}  // namespace dl::fuzz
