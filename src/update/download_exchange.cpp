#include "update/download_exchange.h"

#include <algorithm>
#include <array>
#include <string>

#include "serial/receive.h"
#include "serial/wait_bounds.h"

namespace dl {

namespace {

// What the board said next, as far as the download is concerned.
enum class Heard {
  kRequest,      // a request for this board, read to the end of its line
  kEndMarker,    // ">DL" or ">DB"; the rest of its line is still to come
  kOtherBoard,   // a request naming another board letter
  kOtherNumber,  // ... or another board number
  kNothing,      // a read that matters timed out, or the board talked past its bound
};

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

// The answer to one request, formed before anything of it is sent.
struct Reply {
  bool bytes = true;  // a send-bytes reply: the header, then the block; else one checksum line
  std::uint32_t offset = 0;
  std::span<const std::uint8_t> block;
  std::uint32_t sum = 0;  // of the block, for a send-checksum reply
  std::string header;

  // What it puts on the line.
  std::uint64_t Length() const { return header.size() + (bytes ? block.size() : 0); }
};

Reply FormReply(std::array<char, 2> board, const BlockRequest& request,
                std::span<const std::uint8_t> block) {
  Reply reply{request.bytes, request.offset, block, 0, {}};
  const auto offset = static_cast<unsigned long>(request.offset);
  const auto count = static_cast<unsigned long>(block.size());
  if (request.bytes) {
    reply.header = Format(">SB %c%c %08lx %08lx ", board[0], board[1], offset, count);
  } else {
    reply.sum = BlockChecksum(block);
    reply.header = Format(">SC %c%c %08lx %08lx %08lx \n", board[0], board[1], offset, count,
                          static_cast<unsigned long>(reply.sum));
  }
  return reply;
}

void Answer(const ComLine& line, const Reply& reply) {
  const auto offset = static_cast<unsigned long>(reply.offset);
  const auto count = static_cast<unsigned long>(reply.block.size());
  if (!reply.bytes) {
    line.console.Printf("Send Checksum %08lx %08lx %08lx\n", offset, count,
                        static_cast<unsigned long>(reply.sum));
    SendString(line, reply.header);
    return;
  }
  line.console.Printf("Send Bytes %08lx %08lx...", offset, count);
  SendString(line, reply.header);
  if (reply.block.empty()) {
    line.console.Printf("\n");
    return;
  }
  SendBytes(line, reply.block);  // straight from the image, one write
  line.console.Printf(" sent.\n");
}

// Reads the board's lines up to the next one that matters: '#' marks, echoes, prompts and any
// other line are passed over. `numbered`: a request names the board's number after its letter.
Heard ReadRequest(const ComLine& line, std::array<char, 2> board, bool numbered, TalkBudget& heard,
                  BlockRequest& request) {
  constexpr ReadResult kOk = ReadResult::kOk;
  for (;;) {
    char first = 0;
    if (ReadNonBlank(line, first, &heard) != kOk) return Heard::kNothing;
    if (first == '#') continue;  // the board's sign of life between lines

    char second = 0;
    if (first == '>') {
      char third = 0;
      if (ReadNonBlank(line, second, &heard) != kOk || ReadNonBlank(line, third, &heard) != kOk)
        return Heard::kNothing;
      if (second == 'D' && (third == 'L' || third == 'B')) return Heard::kEndMarker;
      (void)SkipLine(line, &heard);  // an echo or a prompt: nothing for us
      continue;
    }

    if (ReadNonBlank(line, second, &heard) != kOk) return Heard::kNothing;
    if (first != 'S' || (second != 'B' && second != 'C')) {
      (void)SkipLine(line, &heard);  // not a request
      continue;
    }
    char letter = 0;
    if (ReadNonBlank(line, letter, &heard) != kOk) return Heard::kNothing;
    if (letter != board[0]) return Heard::kOtherBoard;
    char digit = board[1];
    if (numbered && ReadNonBlank(line, digit, &heard) != kOk) return Heard::kNothing;
    if (digit != board[1]) return Heard::kOtherNumber;
    request.bytes = second == 'B';
    // Whether the numbers came whole is not asked: the end of their line tells.
    (void)ReadHexNumber(line, request.offset, &heard);
    (void)ReadHexNumber(line, request.count, &heard);
    return SkipLine(line, &heard) == kOk ? Heard::kRequest : Heard::kNothing;
  }
}

}  // namespace

std::uint32_t BlockChecksum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (const std::uint8_t b : bytes)
    sum += b;
  return sum;
}

ExchangeEnd ServeDownloadRequests(const ComLine& line, std::string_view word, BoardSlot slot,
                                  std::span<const std::uint8_t> image, std::uint16_t blockSize) {
  const std::array<char, 2> board = BoardWireName(slot.type, slot.number);
  // A board that talks on without asking, or asks far more than the image needs, has lost its
  // way as surely as one that fell silent: the attempt has failed either way.
  TalkBudget heard{kDownloadQuietTalkLimit};
  const std::uint64_t answerLimit = DownloadAnswerLimit(image.size());
  std::uint64_t answered = 0;
  for (;;) {
    BlockRequest request;
    switch (ReadRequest(line, board, slot.number != 0, heard, request)) {
      case Heard::kNothing:
        return ExchangeEnd::kStalled;
      case Heard::kOtherBoard:
        line.console.Printf("Wrong board\n");
        return ExchangeEnd::kWrongBoard;
      case Heard::kOtherNumber:
        line.console.Printf("Wrong board number\n");
        return ExchangeEnd::kWrongNumber;
      case Heard::kEndMarker:
        line.console.Printf("End %.*s...\n", static_cast<int>(word.size()), word.data());
        (void)SkipLine(line, &heard);  // the marker's line: nothing more is asked
        return ExchangeEnd::kComplete;
      case Heard::kRequest:
        break;
    }
    if (blockSize != 0) request.count = blockSize;
    const std::span<const std::uint8_t> block = image.subspan(
        std::min<std::size_t>(request.offset, image.size()), AnsweredCount(request, image.size()));
    const Reply reply = FormReply(board, request, block);
    if (reply.Length() > answerLimit - answered) return ExchangeEnd::kStalled;
    answered += reply.Length();
    heard.left = kDownloadQuietTalkLimit;  // it asked: what it says next counts afresh
    Answer(line, reply);
  }
}

}  // namespace dl
