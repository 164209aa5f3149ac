// A host end for tests of the simulated library: the fake platform's serial port with the model as
// its far end, on the virtual clock, with a few ways of reading that tests need again and again.
#pragma once

#include <cstdint>
#include <functional>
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

// How the test host answers a download; by default exactly as the download program does.
struct HostManners {
  std::uint32_t blockOverride = 0;  // replaces every requested count when not 0
  // Changes the sum of a send-checksum reply (offset, count, right sum) -> sum sent.
  std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)> sum;
};

struct ServedDownload {
  bool ended = false;                 // the end marker came
  std::vector<std::string> requests;  // each request line as it came, without its line end
  std::string heard;                  // everything else the board said
};

// Answers requests from `image` until the end marker, or until the board is quiet for
// `quietMs`.
ServedDownload ServeDownload(LibraryLine& line, std::span<const std::uint8_t> image,
                             const HostManners& manners = {}, std::uint32_t quietMs = 20000);

}  // namespace dl::test
