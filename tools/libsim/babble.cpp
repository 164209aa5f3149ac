// A monitor that babbles: lines of text that hold no keyword the host waits for, one every
// babble_gap_ms, so that the host's character time-out never ends its wait and only its overall
// limit does. When the babble has lasted its time the monitor says its last words (the greeting,
// the value read, the prompt); a command from the host cuts the babble and those words short.
#include "library_model.h"

namespace dl::sim {

void LibraryModel::StartBabble(std::uint32_t ms, Utterance after, Micros at) {
  babble_ = Babble{at, at + std::chrono::milliseconds(ms), std::move(after), 0};
}

std::optional<Micros> LibraryModel::BabbleEventAt() const {
  return std::min(babble_->next, babble_->until);
}

Utterance LibraryModel::BabblePreview() const {
  if (babble_->next < babble_->until) return {{NoiseLine(babble_->lines + 1)}};
  return babble_->after;
}

void LibraryModel::FireBabble(Micros at) {
  if (babble_->next < babble_->until) {
    const Utterance line = BabblePreview();
    ++babble_->lines;
    babble_->next += std::chrono::milliseconds(scenario_.babbleGapMs);
    Say(line, at);
    return;
  }
  const Utterance after = std::move(babble_->after);
  babble_.reset();
  Say(after, at);
}

}  // namespace dl::sim
