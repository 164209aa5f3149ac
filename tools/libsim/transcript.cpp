/*
 * Writes one time-stamped line per event to a file made by Open; until an Open succeeds, every
 * call records nothing. Bytes in either direction, bytes with no host, bytes lost on the line and
 * plain events each get their own tag, and bytes are quoted after passing through Escaped.
 */
#include "transcript.h"

#include <cstdio>

namespace dl::sim {

std::uint32_t Transcript::Open(platform::FileSystem& files, const std::string& path) {
  std::uint32_t error = 0;
  // CreateExclusive reports a failure through `error`, which is returned unchanged.
  file_ = files.CreateExclusive(path, error);
  if (!file_) return error;
  file_->Write(
      "# libsim transcript: H>L from the host, L>H to the host, seconds since the start\n");
  return 0;
}

// Each record is written out at once, so that a run that is killed still leaves its record.
void Transcript::Record(std::string_view tag, std::string_view text, Micros at) {
  if (!file_) return;
  const long long us = at.count();
  char time[32];
  // The time is split into whole seconds, padded to six columns, and six digits of microseconds:
  // 2000100 us gives "     2.000100 ".
  std::snprintf(time, sizeof time, "%6lld.%06lld ", us / 1000000, us % 1000000);
  std::string record(time);
  record.append(tag);
  record.append(text);
  record += '\n';
  file_->Write(record);
}

void Transcript::FromHost(std::string_view bytes, Micros at) {
  Record("H>L ", "\"" + Escaped(bytes) + "\"", at);
}

void Transcript::ToHost(std::string_view bytes, Micros at) {
  Record("L>H ", "\"" + Escaped(bytes) + "\"", at);
}

void Transcript::Lost(std::string_view bytes, Micros at) {
  Record("L>H (no host, lost) ", "\"" + Escaped(bytes) + "\"", at);
}

void Transcript::LostOnLine(bool toHost, std::string_view bytes, Micros at) {
  Record(toHost ? "L>H lost on the line " : "H>L lost on the line ", "\"" + Escaped(bytes) + "\"",
         at);
}

void Transcript::Note(std::string_view event, Micros at) {
  Record("-- ", event, at);
}

}  // namespace dl::sim
