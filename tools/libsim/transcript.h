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

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "monitor_words.h"
#include "wire.h"

namespace dl::sim {

class Transcript {
 public:
  // No file: records nothing.
  Transcript() = default;
  // Opens (replaces) `path`; false when it cannot.
  bool Open(const std::string& path);

  void FromHost(std::string_view bytes, Micros at);
  void ToHost(std::string_view bytes, Micros at);
  // Bytes the library said while no host had the line open: gone.
  void Lost(std::string_view bytes, Micros at);
  // Bytes a bad line lost on their way (a drop_* fault), where they would have been.
  void LostOnLine(bool toHost, std::string_view bytes, Micros at);
  void Note(std::string_view event, Micros at);

 private:
  void Record(std::string_view tag, std::string_view bytes, Micros at);

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

}  // namespace dl::sim
