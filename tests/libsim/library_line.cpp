/*
 * Drives the simulated library from the host's side through the fake platform's serial port, whose
 * far end is the model, on the fake platform's clock. Every byte that any LibraryLine read takes
 * is appended to heard_, so tests can search the whole conversation afterwards. HostTokens reads
 * through LibraryLine::ReadByte and keeps each byte in text until its caller decides which line
 * the byte belonged to. ServeDownload joins the two: it breaks each line the board sends into
 * tokens, records the requests, and answers each one from the image.
 */
#include "library_line.h"

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "board_image.h"

#include "monitor_words.h"

namespace dl::test {

LibraryLine::LibraryLine(const sim::Scenario& scenario) : model_(scenario) {
  // The model is made the port's far end before the port is opened, so the opened port talks to
  // it.
  platform_.serial.peer = &model_;
  platform::SerialOpenFailure failure;
  port_ = platform_.serial.Open("COM1", failure);
  ReadQuiet(10);  // the prompt the library sits at
}

void LibraryLine::Send(std::string_view text) {
  port_->Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// An empty text never matches, so ReadUntil runs until the line is quiet and everything said comes
// back.
std::string LibraryLine::ReadQuiet(std::uint32_t quietMs) {
  std::string seen;
  ReadUntil({}, seen, quietMs);
  return seen;
}

// The time-out is set on each call, and the search starts at the size seen had on entry, so text
// already in seen before the call cannot count as found.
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

// A read that times out is skipped rather than ending the loop; only the clock passing end stops
// it.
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

// The returned line keeps its '\n' and any '\r' before it; a partial line lost to a time-out has
// still been added to heard_.
std::optional<std::string> LibraryLine::ReadLine(std::uint32_t quietMs) {
  std::string seen;
  if (!ReadUntil("\n", seen, quietMs)) return std::nullopt;
  return seen;
}

std::optional<std::uint8_t> LibraryLine::ReadByte(std::uint32_t quietMs) {
  port_->SetReadTimeout(quietMs);
  std::uint8_t byte = 0;
  if (port_->ReadByte(byte) != platform::SerialRead::kByte) return std::nullopt;
  heard_ += static_cast<char>(byte);
  return byte;
}

bool LibraryLine::WaitForKeyword(std::string_view keyword, std::uint32_t limitMs, std::string& seen,
                                 std::uint32_t quietMs) {
  const fake::Micros start = Now();
  // Matching starts where seen ended on entry, as in ReadUntil.
  const std::size_t from = seen.size();
  while (limitMs == 0 || Now() - start <= std::chrono::milliseconds(limitMs)) {
    const auto byte = ReadByte(quietMs);
    if (!byte) return false;
    seen += static_cast<char>(*byte);
    if (seen.find(keyword, from) != std::string::npos) return true;
  }
  return false;
}

// The 1 ms time-out returns quickly on a quiet open line, and only kFailed, not a time-out, counts
// as closed.
bool LibraryLine::LineClosed() {
  port_->SetReadTimeout(1);
  std::uint8_t byte = 0;
  return port_->ReadByte(byte) == platform::SerialRead::kFailed;
}

std::optional<char> HostTokens::Char() {
  const auto byte = line_.ReadByte(quietMs_);
  if (!byte) return std::nullopt;
  text += static_cast<char>(*byte);
  return static_cast<char>(*byte);
}

// Only a to z change; text keeps the byte as it came.
std::optional<char> HostTokens::Upper() {
  const auto c = Char();
  if (c && *c >= 'a' && *c <= 'z') return static_cast<char>(*c - 'a' + 'A');
  return c;
}

// Skips CR, LF, space and tab; a time-out gives nothing.
std::optional<char> HostTokens::NonBlank() {
  for (;;) {
    const auto c = Upper();
    if (!c || (*c != '\r' && *c != '\n' && *c != ' ' && *c != '\t')) return c;
  }
}

namespace {

// Knows only upper-case letters, as its callers pass characters through Upper first.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Example: on "0 400*" the first call reads '0', and the blank ends it at 0; the next skips
// blanks, reads 4, 0, 0 and consumes '*', giving 0x400. A first non-blank that is no digit is
// dropped, but digits after it still build a number; more than eight digits wrap in 32-bit
// arithmetic.
std::optional<std::uint32_t> HostTokens::Hex() {
  const auto first = NonBlank();
  if (!first) return std::nullopt;
  std::optional<std::uint32_t> value;
  if (HexDigit(*first) >= 0) value = static_cast<std::uint32_t>(HexDigit(*first));
  for (;;) {
    const auto c = Upper();
    if (!c || HexDigit(*c) < 0) return value;
    value = value.value_or(0) * 16 + static_cast<std::uint32_t>(HexDigit(*c));
  }
}

bool HostTokens::SkipLine() {
  for (;;) {
    const auto c = Char();
    if (!c) return false;
    if (*c == '\n') return true;
  }
}

// EXPECT_EQ rather than ASSERT lets the test go on and names the refused setting.
sim::Scenario ScenarioWith(std::initializer_list<std::string_view> settings) {
  sim::Scenario scenario;
  for (const std::string_view setting : settings)
    EXPECT_EQ(sim::ApplyScenarioLine(scenario, setting), "") << setting;
  return scenario;
}

std::vector<std::uint8_t> TestImage(std::uint32_t load, std::uint32_t size, const char* version) {
  sim::ImageLayout layout;
  layout.loadAddress = load;
  layout.size = size;
  layout.version = version;
  return sim::BuildBoardImage(layout).value();
}

// Adds CR LF, and returns the echo and the answer read up to the scenario's prompt.
std::string LibraryLine::Command(std::string_view line) {
  Send(std::string(line) + "\r\n");
  std::string seen;
  ReadUntil(model_.scenario().prompt, seen);
  return seen;
}

namespace {

// Eight lower-case hex digits with leading zeros: 0x400 gives "00000400".
std::string HostHex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(value));
  return text;
}

}  // namespace

ServedDownload ServeDownload(LibraryLine& line, std::span<const std::uint8_t> image,
                             const HostManners& manners, std::uint32_t quietMs) {
  // With no board routed, the board is taken to be M with number 0.
  const sim::BoardId board = line.model().Routed().value_or(sim::BoardId{'M', 0});
  const std::string who{board.letter, board.NumberChar()};
  ServedDownload served;
  HostTokens reader(line, quietMs);
  for (;;) {
    // The bytes of a line skipped in the previous turn move from text to heard here.
    served.heard += reader.text;
    reader.text.clear();
    const auto first = reader.NonBlank();
    if (!first) break;
    // The line's text from its first character on; blanks before it are heard.
    served.heard += reader.text.substr(0, reader.text.size() - 1);
    reader.text.erase(0, reader.text.size() - 1);
    // Each '#' is a token of its own; markLimit counts them in a row, and any other first
    // character resets the count.
    if (*first == '#') {
      if (++served.marks == manners.markLimit) break;
      continue;
    }
    served.marks = 0;
    const auto second = reader.NonBlank();
    // A '>' line needs a third character, as its pair follows the '>'.
    const auto third = *first == '>' && second ? reader.NonBlank() : std::nullopt;
    if (!second || (*first == '>' && !third)) break;
    if (*first == '>') {
      const std::string pair{*second, *third};
      if (!reader.SkipLine()) break;
      // Only '>DL' or '>DB' ends the download; other '>' lines, such as '>SB busy', are skipped.
      if (pair == "DL" || pair == "DB") {
        served.ended = true;
        break;
      }
      continue;
    }
    const std::string pair{*first, *second};
    // Lines such as "STATUS ok" start with S but are no request, so they are skipped.
    if (pair != "SB" && pair != "SC") {
      if (!reader.SkipLine()) break;
      continue;
    }
    const auto letter = reader.NonBlank();
    if (!letter) break;
    if (*letter != board.letter) {
      served.wrongBoard = true;
      break;
    }
    // The number character is read only for a board number other than 0.
    if (board.number != 0) {
      const auto number = reader.NonBlank();
      if (!number) break;
      if (*number != board.NumberChar()) {
        served.wrongNumber = true;
        break;
      }
    }
    // A missing number counts as 0.
    const std::uint32_t offset = reader.Hex().value_or(0);
    std::uint32_t count = reader.Hex().value_or(0);
    if (!reader.SkipLine()) break;
    std::string request = reader.text;
    request.erase(request.find_last_not_of("\r\n") + 1);
    served.requests.push_back(request);
    reader.text.clear();

    if (manners.blockOverride != 0) count = manners.blockOverride;
    // Past the image's end nothing is left: a request at 0x500 of a 0x500-byte image is answered
    // with count 0, the empty block that ends the download.
    const std::uint32_t left =
        offset < image.size() ? static_cast<std::uint32_t>(image.size()) - offset : 0;
    if (count > left) count = left;
    served.answers.push_back({pair == "SB", offset, count});
    if (pair == "SB") {
      // The header carries the count after the override and the clamping, followed by the raw
      // bytes with no line end.
      std::string reply = ">SB " + who + " " + HostHex(offset) + " " + HostHex(count) + " ";
      if (count != 0) reply.append(reinterpret_cast<const char*>(image.data()) + offset, count);
      line.Send(reply);
    } else {
      // The 32-bit sum of the bytes answered, which wraps on overflow; manners.sum may replace it.
      std::uint32_t sum = 0;
      for (std::uint32_t i = 0; i < count; ++i)
        sum += image[offset + i];
      if (manners.sum) sum = manners.sum(offset, count, sum);
      line.Send(">SC " + who + " " + HostHex(offset) + " " + HostHex(count) + " " + HostHex(sum) +
                " \n");
    }
    // With answerLimit 0 this never matches, since answers holds at least one entry here.
    if (served.answers.size() == manners.answerLimit) break;
  }
  served.heard += reader.text;
  return served;
}

}  // namespace dl::test
