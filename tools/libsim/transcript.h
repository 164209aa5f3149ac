// The record of a served run: every byte both ways, with its direction and time, and the events
// of the line (host opened or closed it). Written as it happens, so that a run that is killed
// still leaves its record.
//
//   # libsim transcript: H>L from the host, L>H to the host, seconds since the start
//       0.015023 L>H "MONITOR>"
//       1.201377 H>L "ver\r\n"
//       2.000100 L>H "ALI"
//       2.000100 L>H lost on the line "V"
//       2.000100 L>H "E\r\n"
//       5.000000 -- host closed the line
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "monitor_words.h"
#include "platform/platform.h"
#include "wire.h"

namespace dl::sim {

class Transcript {
 public:
  // No file: records nothing.
  Transcript() = default;
  // Creates (or replaces) `path` as CreateExclusive does (never through a symbolic link, a regular
  // file only); 0, or the system's error code.
  std::uint32_t Open(platform::FileSystem& files, const std::string& path);

  void FromHost(std::string_view bytes, Micros at);
  void ToHost(std::string_view bytes, Micros at);
  // Bytes the library said while no host had the line open: gone.
  void Lost(std::string_view bytes, Micros at);
  // Bytes a bad line lost on their way (a drop_* fault), where they would have been.
  void LostOnLine(bool toHost, std::string_view bytes, Micros at);
  void Note(std::string_view event, Micros at);

 private:
  void Record(std::string_view tag, std::string_view bytes, Micros at);

  std::unique_ptr<platform::WritableFile> file_;
};

}  // namespace dl::sim
