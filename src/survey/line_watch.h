// The survey's port, watched: how many bytes the library has sent at all, and a word on the
// progress line once a board keeps the line quiet, so that the operator knows the survey is
// waiting and for how long at the most.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "platform/platform.h"

namespace dl {

class LineWatch final : public platform::SerialPort {
 public:
  LineWatch(std::unique_ptr<platform::SerialPort> port, platform::Clock& clock, Console& progress)
      : port_(std::move(port)), clock_(clock), progress_(progress) {}

  bool SetReadTimeout(std::uint32_t ms) override { return port_->SetReadTimeout(ms); }
  platform::SerialRead ReadByte(std::uint8_t& byte) override;
  bool Write(std::span<const std::uint8_t> bytes) override { return port_->Write(bytes); }

  // From now on, the first read request that comes back empty (the line quiet for a whole read
  // time-out) puts `notice` on the progress line, once. Forgets whether the line went quiet.
  void WatchForQuiet(std::string notice);
  // Stops watching; true when the line went quiet since WatchForQuiet.
  bool StopWatching();
  // Bytes the library has sent since the port was opened.
  std::uint64_t BytesReceived() const { return received_; }

 private:
  std::unique_ptr<platform::SerialPort> port_;
  platform::Clock& clock_;
  Console& progress_;
  std::optional<std::string> notice_;
  bool quiet_ = false;
  std::uint64_t received_ = 0;
};

}  // namespace dl
