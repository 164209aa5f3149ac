#include "survey/line_watch.h"

namespace dl {

platform::SerialRead LineWatch::ReadByte(std::uint8_t& byte) {
  const platform::SerialRead read = port_->ReadByte(byte);
  if (read == platform::SerialRead::kByte) {
    ++received_;
  } else if (read == platform::SerialRead::kNothing && clock_.StopSignal() == 0) {
    // A read that a request to stop ended early is no sign of a quiet line.
    quiet_ = true;
    if (notice_) {
      progress_.Print(*notice_);
      notice_.reset();
    }
  }
  return read;
}

void LineWatch::WatchForQuiet(std::string notice) {
  notice_ = std::move(notice);
  quiet_ = false;
}

bool LineWatch::StopWatching() {
  notice_.reset();
  return quiet_;
}

}  // namespace dl
