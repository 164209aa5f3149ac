// The library restarting: it drops whatever it was doing, hears nothing while it boots, may talk
// to itself meanwhile (boot chatter), and greets with "ALIVE" when it is ready, unless the
// scenario says it never does.
#include <array>

#include "library_model.h"

namespace dl::sim {

namespace {

std::chrono::milliseconds Ms(std::uint32_t ms) {
  return std::chrono::milliseconds(ms);
}

// Nothing here holds a keyword the host waits for.
std::string ChatterLine(std::uint32_t number) {
  static constexpr std::array<std::string_view, 4> kLines{
      "boot: memory test passed", "boot: checking flash", "boot: waking the boards",
      "boot: loading robotics tables"};
  return std::string(kLines[number % kLines.size()]) + "\r\n";
}

}  // namespace

void LibraryModel::Reboot(Micros at) {
  ++reboots_;
  runSinceReboot_ = false;
  booting_ = true;
  bootStart_ = at;
  chatterSaid_ = 0;
  routed_.reset();
  session_.reset();
  babble_.reset();
  line_.clear();
  lineTooLong_ = false;
  heldEcho_.clear();
  returnPending_ = false;
}

std::optional<Micros> LibraryModel::NextChatter() const {
  if (scenario_.chatterMs == 0) return std::nullopt;
  return bootStart_ + Ms(scenario_.chatterMs) * (chatterSaid_ + 1);
}

std::optional<Micros> LibraryModel::Greeting() const {
  if (scenario_.rebootNeverGreets) return std::nullopt;
  return bootStart_ + Ms(scenario_.rebootMs);
}

bool LibraryModel::ChatterComesFirst() const {
  const auto chatter = NextChatter();
  const auto greeting = Greeting();
  return chatter && (!greeting || *chatter < *greeting);
}

std::optional<Micros> LibraryModel::NextBootEvent() const {
  return ChatterComesFirst() ? NextChatter() : Greeting();
}

Utterance LibraryModel::BootPreview() const {
  if (ChatterComesFirst()) return {{ChatterLine(chatterSaid_)}};
  return {{"\r\nALIVE\r\n"}, Prompt()};
}

void LibraryModel::FireBootEvent(Micros at) {
  const Utterance say = BootPreview();
  if (ChatterComesFirst()) {
    ++chatterSaid_;
  } else {
    booting_ = false;
  }
  Say(say, at);
}

}  // namespace dl::sim
