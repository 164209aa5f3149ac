// libinfo's document in what the program wrote: its progress lines on standard error come first,
// the document on standard output after them, from a '{' at the start of a line to the end.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dl::test {

// The document, or a discarded value when there is none or it does not parse.
inline nlohmann::json LibinfoDocument(const std::string& output) {
  const std::size_t start = output.starts_with("{") ? 0 : output.find("\n{");
  if (start == std::string::npos) return nlohmann::json::value_t::discarded;
  return nlohmann::json::parse(output.substr(start), nullptr, false);
}

}  // namespace dl::test
