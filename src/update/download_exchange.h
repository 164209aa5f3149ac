// The board-driven part of a download: after the download command the board asks, we answer,
// until it sends its end marker.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lif/board_types.h"
#include "serial/com_port.h"

namespace dl {

enum class ExchangeEnd {
  kComplete,     // the end marker came
  kStalled,      // a read that matters timed out, or the board talked on without asking, or
                 // asked far more than the image needs: the attempt has failed
  kWrongBoard,   // a request named another board letter ("Wrong board" printed)
  kWrongNumber,  // a request named another board number ("Wrong board number" printed)
};

// Answers the board's requests from `image` until the end marker or a failure. `word` is the
// download command's word, printed with the end marker. The bounds on a board that talks without
// asking, and on how much one attempt answers, are in serial/wait_bounds.h.
[[nodiscard]] ExchangeEnd ServeDownloadRequests(const ComLine& line, std::string_view word,
                                                BoardSlot board,
                                                std::span<const std::uint8_t> image,
                                                std::uint16_t blockSize);

// The sum of the bytes, each 0 to 255, in 32 bits that wrap.
std::uint32_t BlockChecksum(std::span<const std::uint8_t> bytes);

}  // namespace dl
