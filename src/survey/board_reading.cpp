/*
 * Connects one board, then reads four values from it in a fixed order and disconnects. Each value
 * comes from a closure that stores into the board's facts only when its read returns kOk. The loop
 * sorts each reading into one of four outcomes: stored, unreadable, interrupted (a stop was
 * requested) or not read.
 */
#include "survey/board_reading.h"

#include <functional>

#include "monitor/board_identity.h"

namespace dl {

namespace {

constexpr MemReadMode kSurveyReads = MemReadMode::kStopAtFailure;

struct Reading {
  const char* name;
  std::function<MemRead()> read;  // kOk once the value is stored in the facts
};

std::function<MemRead()> VersionReading(const ComLine& line, CodeArea area,
                                        std::optional<std::string>& into) {
  // Captures line and the facts field by reference, so each closure may run only while ReadBoard's
  // locals live.
  return [&line, area, &into] {
    std::string text;
    const MemRead status = ReadVersionText(line, area, text, kSurveyReads);
    if (status == MemRead::kOk) into = std::move(text);
    return status;
  };
}

std::function<MemRead()> PersonalityReading(const ComLine& line, CodeArea area,
                                            std::optional<std::uint16_t>& into) {
  return [&line, area, &into] {
    std::uint16_t value = 0;
    const MemRead status = ReadPersonality(line, area, value, kSurveyReads);
    if (status == MemRead::kOk) into = value;
    return status;
  };
}

bool Stopped(const ComLine& line) {
  return line.clock.StopSignal() != 0;
}

}  // namespace

std::uint32_t SurveyQuietBoundSeconds() {
  // Integer division drops the partial second, and the +1 covers it: a limit of 6000 ms gives 7 s.
  return kComCharLimitMs / 1000 + 1;
}

BoardFacts ReadBoard(const ComLine& line, BoardSlot slot) {
  BoardFacts facts;
  facts.type = slot.type;
  facts.number = slot.number;
  if (ConnectBoard(line, slot.type, slot.number, kSurveyConnectLimitMs) != ConnectAnswer::kAlive) {
    // A connect that a request to stop cut short says nothing of the board.
    facts.presence = Stopped(line) ? Presence::kNotAsked : Presence::kAbsent;
    return facts;
  }
  facts.presence = Presence::kPresent;

  BoardReadings& r = facts.readings;
  using enum CodeArea;
  const Reading readings[] = {
      {kReadingApplicationVersion,
       VersionReading(line, CODE_AREA_APPLICATION, r.applicationVersion)},
      {kReadingBootVersion, VersionReading(line, CODE_AREA_BOOT, r.bootVersion)},
      {kReadingApplicationPersonality,
       PersonalityReading(line, CODE_AREA_APPLICATION, r.applicationPersonality)},
      {kReadingBootPersonality, PersonalityReading(line, CODE_AREA_BOOT, r.bootPersonality)},
  };
  for (const Reading& reading : readings) {
    // After the first failed or interrupted reading, no further request goes to the board, and
    // each later reading is listed as not read.
    if (!facts.unreadable.empty() || !facts.interrupted.empty()) {
      facts.notRead.emplace_back(reading.name);
    } else if (reading.read() != MemRead::kOk) {
      (Stopped(line) ? facts.interrupted : facts.unreadable).emplace_back(reading.name);
    }
  }
  // Runs whatever the readings did, so the line goes back to the library.
  DisconnectAfterQuiet(line, kDisconnectLimitMs);
  return facts;
}

}  // namespace dl
