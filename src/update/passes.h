// The boot and application passes: for one board, the image out of the file the request uses,
// checked against this library, then downloaded.
#pragma once

#include <cstdint>
#include <span>

#include "lif/board_types.h"
#include "serial/com_port.h"

namespace dl {

// The settings of the run that every download of it shares.
struct DownloadSettings {
  bool identityCheck = true;    // the LIF's identity record is checked against the library
  std::uint16_t blockSize = 0;  // 0, or the count that replaces every request's own
};

// UpdateBoard's result, or 1 when a check refused the image. When the LIF has no image for this
// board type, the board got nothing: UPDATE_NOT_NEEDED for a request that asks first (the LIF
// decides what such a run updates), UPDATE_ERROR for a board the operator named. `personality` is
// this board's value, passed on to UpdateBoard.
unsigned UpdateApplication(const ComLine& line, BoardTypeId type, std::uint8_t number, bool ownFile,
                           std::span<const std::uint8_t> file, int mode, std::uint16_t personality,
                           bool verify, const DownloadSettings& settings);

// UpdateBoard's result, or 1 when a check refused the image.
unsigned UpdateBootCode(const ComLine& line, BoardTypeId type, std::uint8_t number, bool ownFile,
                        std::span<const std::uint8_t> file, bool verify,
                        const DownloadSettings& settings);

}  // namespace dl
