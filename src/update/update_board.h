// One image into one board: the board pulls it block by block with send-bytes and send-checksum
// requests, which we answer from the image in place; around that, the connect, the check whether
// the board needs the image at all, the one restart of a stalled download, the library's restart
// after new boot code, and the personality written back afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "lif/board_types.h"
#include "monitor/code_area.h"
#include "serial/com_port.h"

namespace dl {

enum class UpdateResult {
  UPDATE_OK = 0,
  UPDATE_ERROR = 1,  // wrong board named, an unreadable board, no reboot
  UPDATE_NOT_NEEDED = 2,
  UPDATE_NO_CONNECT = 3,  // the connect went unanswered
  UPDATE_FAILED = 4,      // stalled twice
  // The library refused the connect (">CO 0"): no board answers in that slot. Whether that is a
  // failure is the caller's to say: a slot left empty is, unless the board was asked for by name.
  UPDATE_NOT_PRESENT = 5,
  // The program was asked to stop while the board was updated: it was left as it was, unfinished,
  // and nothing more was sent ("Update Board %c%d interrupted." printed).
  UPDATE_INTERRUPTED = 6,
};

// The image to write: its code area (which also decides the download command's word and what
// follows the image), its bytes, answered from in place, and where the board loads them.
struct BoardImage {
  CodeArea area = CodeArea::CODE_AREA_APPLICATION;
  std::span<const std::uint8_t> bytes;
  std::uint32_t loadAddress = 0;
};

// How the image goes in. `newPersonality` is written after the download; without one the board's
// own goes back, and a drive sled that holds 0xF5FF keeps it either way. `skipIfRevision`: the
// board is asked first and left alone when its version text equals it. `blockSize`, when not 0,
// replaces the count of every request. The plan is the caller's and stays as it is: the next board
// of a request starts from the request's own personality.
struct UpdatePlan {
  std::optional<std::uint16_t> newPersonality{};
  std::optional<std::string> skipIfRevision{};
  std::uint16_t blockSize = 0;
};

// Whatever the outcome, a board that is still connected at the end is disconnected ("CO 0"),
// unless the program was asked to stop: after that nothing is sent. After the write the
// personality is read back; a board that did not echo the write, or that holds another value, has
// failed (UPDATE_ERROR).
[[nodiscard]] UpdateResult UpdateBoard(const ComLine& line, BoardSlot board,
                                       const BoardImage& image, const UpdatePlan& plan);

enum class ClearVersionResult {
  kOk,      // cleared and read back, or nothing to clear
  kFailed,  // the address unreadable, or the write not kept
};

// After new boot code the old application no longer fits it: spoils the application's version
// text (a NUL after its fourth character) so that no revision will ever equal it, and reads the
// byte back. Returns kFailed, after its message, when the version's address could not be read or
// the board did not keep the NUL.
[[nodiscard]] ClearVersionResult ClearVersion(const ComLine& line, CodeArea area, char letter);

}  // namespace dl
