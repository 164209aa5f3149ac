#include "library_line.h"

#include <cstdio>

#include "monitor_words.h"

namespace dl::test {

LibraryLine::LibraryLine(const sim::Scenario& scenario) : model_(scenario) {
  platform_.serial.peer = &model_;
  platform::SerialOpenFailure failure;
  port_ = platform_.serial.Open("COM1", failure);
  ReadQuiet(10);  // the prompt the library sits at
}

void LibraryLine::Send(std::string_view text) {
  port_->Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string LibraryLine::ReadQuiet(std::uint32_t quietMs) {
  std::string seen;
  ReadUntil({}, seen, quietMs);
  return seen;
}

bool LibraryLine::ReadUntil(std::string_view text, std::string& seen, std::uint32_t quietMs) {
  port_->SetReadTimeout(quietMs);
  const std::size_t start = seen.size();
  for (;;) {
    std::uint8_t byte = 0;
    if (port_->ReadByte(byte) != platform::SerialRead::kByte) return false;
    seen += static_cast<char>(byte);
    heard_ += static_cast<char>(byte);
    if (!text.empty() && seen.find(text, start) != std::string::npos) return true;
  }
}

std::string LibraryLine::ReadFor(std::uint32_t ms) {
  const fake::Micros end = Now() + std::chrono::milliseconds(ms);
  std::string seen;
  port_->SetReadTimeout(10);
  while (Now() < end) {
    std::uint8_t byte = 0;
    if (port_->ReadByte(byte) != platform::SerialRead::kByte) continue;
    seen += static_cast<char>(byte);
    heard_ += static_cast<char>(byte);
  }
  return seen;
}

std::optional<std::string> LibraryLine::ReadLine(std::uint32_t quietMs) {
  std::string seen;
  if (!ReadUntil("\n", seen, quietMs)) return std::nullopt;
  return seen;
}

std::string LibraryLine::Command(std::string_view line) {
  Send(std::string(line) + "\r\n");
  std::string seen;
  ReadUntil(model_.scenario().prompt, seen);
  return seen;
}

namespace {

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  for (const char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!field.empty()) fields.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  if (!field.empty()) fields.push_back(field);
  return fields;
}

std::string HostHex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

ServedDownload ServeDownload(LibraryLine& line, std::span<const std::uint8_t> image,
                             const HostManners& manners, std::uint32_t quietMs) {
  ServedDownload served;
  for (;;) {
    const auto text = line.ReadLine(quietMs);
    if (!text) return served;
    std::string body = *text;
    body.erase(0, body.find_first_not_of("# \t\r\n"));
    const std::string upper = sim::UpperCase(body);
    if (upper.rfind(">DL", 0) == 0 || upper.rfind(">DB", 0) == 0) {
      served.ended = true;
      served.heard += *text;
      return served;
    }
    const auto fields = Fields(upper);
    if (fields.size() != 4 || (fields[0] != "SB" && fields[0] != "SC")) {
      served.heard += *text;
      continue;
    }
    served.requests.push_back(body.substr(0, body.find_first_of("\r\n")));
    const std::string who = fields[1].size() == 1 ? fields[1] + " " : fields[1];
    const std::uint32_t offset = sim::ParseHex(fields[2]).value_or(0);
    std::uint32_t count = sim::ParseHex(fields[3]).value_or(0);
    if (manners.blockOverride != 0) count = manners.blockOverride;
    const std::uint32_t left =
        offset < image.size() ? static_cast<std::uint32_t>(image.size()) - offset : 0;
    if (count > left) count = left;
    if (fields[0] == "SB") {
      std::string reply = ">SB " + who + " " + HostHex(offset) + " " + HostHex(count) + " ";
      reply.append(reinterpret_cast<const char*>(image.data()) + offset, count);
      line.Send(reply);
    } else {
      std::uint32_t sum = 0;
      for (std::uint32_t i = 0; i < count; ++i)
        sum += image[offset + i];
      if (manners.sum) sum = manners.sum(offset, count, sum);
      line.Send(">SC " + who + " " + HostHex(offset) + " " + HostHex(count) + " " + HostHex(sum) +
                " \n");
    }
  }
}

}  // namespace dl::test
