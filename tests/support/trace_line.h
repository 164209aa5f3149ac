// The bytes a wire trace says crossed the line, each direction on its own, for comparing a trace
// with what the far end recorded. An image block comes back from the image it was answered from,
// once its CRC-32, by the simulated library's own computation, is the one the trace names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "crc32.h"
#include "support/trace_records.h"

namespace dl::test {

// The image a board letter's download answers from ('M', 'S', ...).
using ImageFor = std::function<std::vector<std::uint8_t>(char letter)>;

// Every byte the host wrote, in order. A tx-data record stands for the block of the image of the
// board its send-bytes header named, at the offset and of the length it gives; a CRC-32 that does
// not match fails the test.
inline std::string SentBytes(const std::vector<TraceRecord>& records, const ImageFor& imageFor,
                             std::uint64_t* blockBytes = nullptr) {
  std::string bytes;
  char board = 0;
  for (const TraceRecord& record : records) {
    if (record.kind == "tx") {
      const std::string& text = record.texts.at(0);
      if (text.starts_with(">SB ") && text.size() > 4) board = text[4];
      bytes += text;
    } else if (record.kind == "tx-data") {
      const std::uint32_t offset = std::stoul(record.values.at("offset"), nullptr, 16);
      const std::uint32_t length = std::stoul(record.values.at("length"));
      const std::uint32_t crc = std::stoul(record.values.at("crc32"), nullptr, 16);
      const std::vector<std::uint8_t> image = imageFor(board);
      if (offset > image.size() || length > image.size() - offset) {
        ADD_FAILURE() << "a block beyond the image of board " << board << ": " << record.line;
        continue;
      }
      const std::span<const std::uint8_t> block(image.data() + offset, length);
      EXPECT_EQ(sim::Crc32(block), crc) << record.line;
      bytes.append(block.begin(), block.end());
      if (blockBytes != nullptr) *blockBytes += length;
    }
  }
  return bytes;
}

// Every byte the host read, in order.
inline std::string ReceivedBytes(const std::vector<TraceRecord>& records) {
  std::string bytes;
  for (const TraceRecord& record : records) {
    if (record.kind == "rx") bytes += record.texts.at(0);
  }
  return bytes;
}

}  // namespace dl::test
