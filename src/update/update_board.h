// One image into one board: the board pulls it block by block with send-bytes and send-checksum
// requests, which we answer from the image in place; around that, the connect, the check whether
// the board needs the image at all, the one restart of a stalled download, the library's restart
// after new boot code, and the personality written back afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "lif/board_types.h"
#include "monitor/code_area.h"
#include "serial/com_port.h"

namespace dl {

inline constexpr unsigned UPDATE_OK = 0;
inline constexpr unsigned UPDATE_ERROR = 1;  // wrong board named, an unreadable board, no reboot
inline constexpr unsigned UPDATE_NOT_NEEDED = 2;
inline constexpr unsigned UPDATE_NO_CONNECT = 3;  // the connect went unanswered
inline constexpr unsigned UPDATE_FAILED = 4;      // stalled twice
// The library refused the connect (">CO 0"): no board answers in that slot. Whether that is a
// failure is the caller's to say: a slot left empty is, unless the board was asked for by name.
inline constexpr unsigned UPDATE_NOT_PRESENT = 5;
// The program was asked to stop while the board was updated: it was left as it was, unfinished,
// and nothing more was sent ("Update Board %c%d interrupted." printed).
inline constexpr unsigned UPDATE_INTERRUPTED = 6;

// Whatever the outcome, a board that is still connected at the end is disconnected ("CO 0"),
// unless the program was asked to stop: after that nothing is sent.
//
// `personality` is the value written after the download when `personalityUpdate` is set; a drive
// sled that holds 0xF5FF keeps it instead. The value is this board's alone: the caller's stays as
// it was, so the next board of a request starts from the request's own value. None in the boot
// pass. After the write the personality is read back; a board that did not echo the write, or
// that holds another value, has failed (UPDATE_ERROR). `blockSize`, when not 0, replaces the count
// of every request. `revision` is what the board's version text must equal for the download to
// be skipped (only asked when `verify` is set).
unsigned UpdateBoard(const ComLine& line, CodeArea area, BoardTypeId type, std::uint8_t number,
                     std::span<const std::uint8_t> image, std::uint32_t loadAddress,
                     bool personalityUpdate, std::optional<std::uint16_t> personality, bool verify,
                     std::string_view revision, std::uint16_t blockSize);

// ClearVersion's results.
inline constexpr int CLEAR_VERSION_OK = 0;      // cleared and read back, or nothing to clear
inline constexpr int CLEAR_VERSION_FAILED = 1;  // the address unreadable, or the write not kept

// After new boot code the old application no longer fits it: spoils the application's version
// text (a NUL after its fourth character) so that no revision will ever equal it, and reads the
// byte back. Returns CLEAR_VERSION_FAILED, after its message, when the version's address could
// not be read or the board did not keep the NUL.
int ClearVersion(const ComLine& line, CodeArea area, char letter);

}  // namespace dl
