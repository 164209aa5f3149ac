#include "transcript.h"

namespace dl::sim {

bool Transcript::Open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "w"));
  if (!file_) return false;
  std::fputs("# libsim transcript: H>L from the host, L>H to the host, seconds since the start\n",
             file_.get());
  std::fflush(file_.get());
  return true;
}

void Transcript::Record(std::string_view tag, std::string_view text, Micros at) {
  if (!file_) return;
  const long long us = at.count();
  std::fprintf(file_.get(), "%6lld.%06lld ", us / 1000000, us % 1000000);
  std::fwrite(tag.data(), 1, tag.size(), file_.get());
  std::fwrite(text.data(), 1, text.size(), file_.get());
  std::fputc('\n', file_.get());
  std::fflush(file_.get());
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
