#include "update/download_exchange.h"

#include <algorithm>

#include "serial/receive.h"

namespace dl {

namespace {

// One request line, after its two request letters.
struct BlockRequest {
  bool bytes = true;  // "SB"; otherwise "SC"
  std::uint32_t offset = 0;
  std::uint32_t count = 0;
};

// The count we answer: the board's own (or the run's override), cut at the image's end. A request
// that starts at or beyond the end gets 0: no byte outside the image is ever sent.
std::uint32_t AnsweredCount(const BlockRequest& request, std::size_t imageLength) {
  if (request.offset >= imageLength) return 0;
  const std::size_t left = imageLength - request.offset;
  return static_cast<std::uint32_t>(std::min<std::size_t>(request.count, left));
}

void AnswerBytes(const ComLine& line, std::array<char, 2> board, std::uint32_t offset,
                 std::span<const std::uint8_t> block) {
  const auto count = static_cast<unsigned long>(block.size());
  line.console.Printf("Send Bytes %08lx %08lx...", static_cast<unsigned long>(offset), count);
  SendString(line, Format(">SB %c%c %08lx %08lx ", board[0], board[1],
                          static_cast<unsigned long>(offset), count));
  if (block.empty()) {
    line.console.Printf("\n");
    return;
  }
  SendBytes(line, block);  // straight from the image, one write
  line.console.Printf(" sent.\n");
}

void AnswerChecksum(const ComLine& line, std::array<char, 2> board, std::uint32_t offset,
                    std::span<const std::uint8_t> block) {
  const auto count = static_cast<unsigned long>(block.size());
  const auto sum = static_cast<unsigned long>(BlockChecksum(block));
  line.console.Printf("Send Checksum %08lx %08lx %08lx\n", static_cast<unsigned long>(offset),
                      count, sum);
  SendString(line, Format(">SC %c%c %08lx %08lx %08lx \n", board[0], board[1],
                          static_cast<unsigned long>(offset), count, sum));
}

}  // namespace

std::uint32_t BlockChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (const std::uint8_t b : bytes)
    sum += b;
  return sum;
}

ExchangeEnd ServeDownloadRequests(const ComLine& line, std::string_view word, BoardTypeId type,
                                  std::uint8_t number, std::span<const std::uint8_t> image,
                                  std::uint16_t blockSize) {
  const std::array<char, 2> board = BoardWireName(type, number);
  for (;;) {
    char first = 0;
    if (ReadNonBlank(line, first) != 0) return ExchangeEnd::kStalled;
    if (first == '#') continue;  // the board's sign of life between lines

    char second = 0;
    if (first == '>') {
      char third = 0;
      if (ReadNonBlank(line, second) != 0 || ReadNonBlank(line, third) != 0)
        return ExchangeEnd::kStalled;
      if (second == 'D' && (third == 'L' || third == 'B')) {
        line.console.Printf("End %.*s...\n", static_cast<int>(word.size()), word.data());
        SkipLine(line);
        return ExchangeEnd::kComplete;
      }
      SkipLine(line);  // an echo or a prompt: nothing for us
      continue;
    }

    if (ReadNonBlank(line, second) != 0) return ExchangeEnd::kStalled;
    if (first != 'S' || (second != 'B' && second != 'C')) {
      SkipLine(line);  // not a request
      continue;
    }
    char letter = 0;
    if (ReadNonBlank(line, letter) != 0) return ExchangeEnd::kStalled;
    if (letter != board[0]) {
      line.console.Printf("Wrong board\n");
      return ExchangeEnd::kWrongBoard;
    }
    if (number != 0) {
      char digit = 0;
      if (ReadNonBlank(line, digit) != 0) return ExchangeEnd::kStalled;
      if (digit != board[1]) {
        line.console.Printf("Wrong board number\n");
        return ExchangeEnd::kWrongNumber;
      }
    }
    BlockRequest request;
    request.bytes = second == 'B';
    request.offset = ReadHexNumber(line);
    request.count = ReadHexNumber(line);
    if (blockSize != 0) request.count = blockSize;
    if (SkipLine(line) != 0) return ExchangeEnd::kStalled;

    const std::span<const std::uint8_t> block = image.subspan(
        std::min<std::size_t>(request.offset, image.size()), AnsweredCount(request, image.size()));
    if (request.bytes) {
      AnswerBytes(line, board, request.offset, block);
    } else {
      AnswerChecksum(line, board, request.offset, block);
    }
  }
}

}  // namespace dl
