/*
 * Puts the line's lost bytes into the transcript of one direction: Add queues them in order of
 * position, Record splits the recorded bytes around them, Skip drops those among bytes nobody
 * received, and Flush writes the trailing ones.
 */
#include "loss_marker.h"

namespace dl::sim {

void LossMarker::Record(Transcript& transcript, std::string_view bytes, Micros at) {
  std::size_t done = 0;
  while (!losses_.empty() && losses_.front().position <= position_ + bytes.size()) {
    const LineLoss loss = losses_.front();
    if (loss.position < position_ + done) {  // behind what is recorded already
      losses_.pop_front();
      continue;
    }
    // Example: with position_ 10, bytes "abc" and a loss at 12, towards the host it writes "ab",
    // the loss, then "c"; from the host it writes "ab", then the loss in place of "c".
    const std::size_t index = static_cast<std::size_t>(loss.position - position_);
    // From the host the lost byte is itself one of the bytes, so a loss that has not been recorded
    // yet waits for a later call.
    if (!toHost_ && index >= bytes.size()) break;
    Emit(transcript, bytes.substr(done, index - done), at);
    const char lost = static_cast<char>(loss.value);
    transcript.LostOnLine(toHost_, std::string_view(&lost, 1), loss.at);
    done = toHost_ ? index : index + 1;
    losses_.pop_front();
  }
  Emit(transcript, bytes.substr(done), at);
  position_ += bytes.size();
}

void LossMarker::Skip(std::size_t count) {
  position_ += count;
  while (!losses_.empty() && losses_.front().position <= position_)
    losses_.pop_front();
}

void LossMarker::Flush(Transcript& transcript) {
  while (toHost_ && !losses_.empty() && losses_.front().position <= position_) {
    const char lost = static_cast<char>(losses_.front().value);
    transcript.LostOnLine(true, std::string_view(&lost, 1), losses_.front().at);
    losses_.pop_front();
  }
}

void LossMarker::Emit(Transcript& transcript, std::string_view bytes, Micros at) {
  if (bytes.empty()) return;
  if (toHost_) {
    transcript.ToHost(bytes, at);
  } else {
    transcript.FromHost(bytes, at);
  }
}

}  // namespace dl::sim
