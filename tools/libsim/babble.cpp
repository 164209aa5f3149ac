// A monitor that babbles: lines of text that hold no keyword the host waits for, one every
// babble_gap_ms, so that the host's character time-out never ends its wait and only its overall
// limit does. When the babble has lasted its time the monitor says its last words (the greeting,
// the value read, the prompt); a command from the host cuts the babble and those words short.
//
// A babble may last for ever, and with babble_gap_ms 0 it comes as fast as the line takes it: the
// next line is said as soon as the host has taken the last one, so that a far end that never
// stops talking costs no time on an unthrottled line and never runs ahead of its reader. A board
// that sends '#' marks for ever during a download babbles so, with the marks for its lines.
#include "library_model.h"

namespace dl::sim {

namespace {

// One helping of a board's endless marks.
constexpr std::string_view kMarks =
    "################################################################";

}  // namespace

void LibraryModel::StartBabble(std::optional<std::uint32_t> ms, Utterance after, Micros at) {
  const Micros until = ms ? at + std::chrono::milliseconds(*ms) : Micros::max();
  babble_ =
      Babble{at, until, std::chrono::milliseconds(scenario_.babbleGapMs), std::move(after), 0, {}};
}

void LibraryModel::StartMarks(Micros at) {
  NoteFault(Serving(), "hashes_from");
  babble_ = Babble{at, Micros::max(), Micros{0}, {}, 0, std::string(kMarks)};
}

std::optional<Micros> LibraryModel::BabbleEventAt() const {
  // Without a gap the next line waits until the host has taken everything said so far.
  if (babble_->gap == Micros{0} && !out_.Empty()) return std::nullopt;
  return std::min(babble_->next, babble_->until);
}

Utterance LibraryModel::BabblePreview() const {
  if (babble_->next < babble_->until) {
    if (!babble_->mark.empty()) return {{babble_->mark, false}};
    return {{NoiseLine(babble_->lines + 1)}};
  }
  return babble_->after;
}

void LibraryModel::FireBabble(Micros at) {
  if (babble_->next < babble_->until) {
    const Utterance line = BabblePreview();
    ++babble_->lines;
    babble_->next += babble_->gap;
    Say(line, at);
    return;
  }
  const Utterance after = std::move(babble_->after);
  babble_.reset();
  Say(after, at);
}

}  // namespace dl::sim
