// A host end for tests of the simulated library: the fake platform's serial port with the model as
// its far end, on the virtual clock, with a few ways of reading that tests need again and again.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library_model.h"
#include "platform/fake/fake_platform.h"

namespace dl::test {

class LibraryLine {
 public:
  // Opens the line and reads the prompt the library sits at.
  explicit LibraryLine(const sim::Scenario& scenario);

  sim::LibraryModel& model() { return model_; }
  fake::Micros Now() const { return platform_.clock.now; }
  void Wait(std::uint32_t ms) { platform_.clock.SleepMs(ms); }

  void Send(std::string_view text);
  // Everything the library says until it has been quiet for `quietMs`.
  std::string ReadQuiet(std::uint32_t quietMs = 1000);
  // Reads until `text` has come (true), or until the line has been quiet for `quietMs` (false);
  // what was read is appended to `seen`.
  bool ReadUntil(std::string_view text, std::string& seen, std::uint32_t quietMs = 10000);
  // Everything said in the next `ms` milliseconds (of the virtual clock).
  std::string ReadFor(std::uint32_t ms);
  // One line up to its line feed, or nothing after `quietMs` of quiet.
  std::optional<std::string> ReadLine(std::uint32_t quietMs = 10000);
  // One byte, or nothing after `quietMs` of quiet.
  std::optional<std::uint8_t> ReadByte(std::uint32_t quietMs);
  // Reads as the host's keyword wait does: until `keyword` has come (true), or until a character
  // has not come within `quietMs`, or until more than `limitMs` (0: no limit) have passed since
  // the start (false); the limit is tested between characters.
  bool WaitForKeyword(std::string_view keyword, std::uint32_t limitMs, std::string& seen,
                      std::uint32_t quietMs = 6000);
  // Whether the far end has closed the line (a read fails at once).
  bool LineClosed();
  // A command and everything said until the prompt (or quiet).
  std::string Command(std::string_view line);
  // Everything read so far.
  const std::string& heard() const { return heard_; }

 private:
  fake::FakePlatform platform_;
  sim::LibraryModel model_;
  std::unique_ptr<platform::SerialPort> port_;
  std::string heard_;
};

// The host's character reads (raw, upper-cased, the first non-blank, a hex number, the rest of a
// line), each with the time-out `quietMs`. Every byte read is kept in `text` until the caller
// decides what it was part of.
class HostTokens {
 public:
  HostTokens(LibraryLine& line, std::uint32_t quietMs) : line_(line), quietMs_(quietMs) {}

  std::optional<char> Char();
  std::optional<char> Upper();
  std::optional<char> NonBlank();
  // The first non-blank character starts the number, the first character that is no digit ends
  // it and is consumed. Nothing when no character came, or the first was no digit.
  std::optional<std::uint32_t> Hex();
  // Up to and including the next line feed; false when a read timed out first.
  bool SkipLine();

  std::string text;

 private:
  LibraryLine& line_;
  std::uint32_t quietMs_;
};

// A scenario with these lines applied (each must be accepted).
sim::Scenario ScenarioWith(std::initializer_list<std::string_view> settings);
// A valid board image: filler with the application chain inside.
std::vector<std::uint8_t> TestImage(std::uint32_t load, std::uint32_t size,
                                    const char* version = "5.03.0012");

// How the test host answers a download; by default exactly as the download program does.
struct HostManners {
  std::uint32_t blockOverride = 0;  // replaces every requested count when not 0
  // Changes the sum of a send-checksum reply (offset, count, right sum) -> sum sent.
  std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)> sum;
  // For a board that would go on for ever: stop after this many answers, or after this many '#'
  // marks in a row (0: no such stop).
  std::size_t answerLimit = 0;
  std::size_t markLimit = 0;
};

struct ServedDownload {
  struct Answer {
    bool bytes = true;  // a send-bytes reply; else a send-checksum reply
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
  };

  bool ended = false;                 // the end marker came
  bool wrongBoard = false;            // a request named another letter ("Wrong board")
  bool wrongNumber = false;           // ...or another board number ("Wrong board number")
  std::vector<std::string> requests;  // each request line as it came, from its first character
                                      // to its line end (without it)
  std::vector<Answer> answers;        // what the host sent back, in order
  std::string heard;                  // everything else the board said
  std::size_t marks = 0;              // '#' marks in a row at the end
};

// Serves a download as the host does: every line read token by token (first non-blank character,
// the second, the letter, the number character unless the board number is 0, the offset and count
// in hex, then the rest of the line dropped), requests answered from `image` (a request past its
// end with a count of 0). The board is the one the line is routed to. Ends at the end marker, at
// a request for another board, when the board is quiet for `quietMs`, or at one of the manners'
// stops.
ServedDownload ServeDownload(LibraryLine& line, std::span<const std::uint8_t> image,
                             const HostManners& manners = {}, std::uint32_t quietMs = 20000);

}  // namespace dl::test
