// Every bound on how long the program listens to the far end, in one place.
//
// Two kinds of trouble can hold a wait. A line that falls silent is ended by the character time
// limit (kComCharLimitMs: about 6.5 to 13 s while attaching, 60.5 s after it); nothing here
// changes that. A far end that keeps talking without ever saying what we wait for is ended by the
// figures below. They count characters, not seconds, so a slow but honest board (one that thinks
// for up to a character time limit before it answers) is never cut short; each is chosen from
// the longest honest answer, with a wide margin, and its time is given at 38400 bit/s with ten
// bits a character: 3840 characters a second. On its limit a wait ends exactly as its time-out
// does, with the same message and outcome.
//
// The waits that have an overall limit in milliseconds of their own keep it, and need nothing
// here: a board's connect (kConnectLimitMs, kShortConnectLimitMs), a disconnect that is given a
// limit (kDisconnectLimitMs), the library's restart (kRebootLimitMs), the unlearn
// (kUnlearnLimitMs) and the memory commands (kMemoryCommandLimitMs).
#pragma once

#include <cstdint>

namespace dl {

// Each keyword wait of the version query ("ver", and "perr" after it): the banner, the serial
// number and a line per board come to under 1 KiB in an honest reply; sixteen times that is over
// 4 s of unbroken talk.
inline constexpr std::uint32_t kVersionReplyTalkLimit = 16384;

// The same waits also end after this long, however slowly the far end talks: a line that falls
// silent ends them after one character time limit (60.5 s at the most, once attached), and the
// longest honest reply needs well under a second at 38400 bit/s. A wait still going after 90 s has
// heard nothing but talk that never comes to the word it waits for.
inline constexpr std::uint32_t kVersionReplyLimitMs = 90000;

// The wait for the echo of "CO 0" when the caller gives it no limit in milliseconds: the echo,
// the prompt and the rest of whatever the board was saying come to under 256 characters; sixteen
// times that is about 1 s of talk.
inline constexpr std::uint32_t kDisconnectEchoTalkLimit = 4096;
// ... and it ends after as long as a version query's wait, for the same reason.
inline constexpr std::uint32_t kDisconnectEchoLimitMs = 90000;

// The longest line we read to its end: a monitor's lines, echoes and requests are under 128
// characters; thirty-two times that is about 1 s of talk. A longer line ends the reading as a
// time-out does.
inline constexpr std::uint32_t kLongestLine = 4096;

// The longest run of blanks (CR, LF, space, tab) in front of a word or number we read: an honest
// board sends a few line ends; the run may be as long as the longest line.
inline constexpr std::uint32_t kLongestBlankRun = 4096;

// The most digits of one hexadecimal number: a monitor writes 32 bits in at most 8 digits, with
// leading zeros; four times that. A number still going on after them is cut short as by a
// time-out, and the rest stays on the line.
inline constexpr std::uint32_t kLongestHexNumber = 32;

// What a board may say during a download without asking for anything: from the download command
// to its first request, between two requests, or up to its end marker, the request's own line
// included. An honest board says an echo, a status line and a row of '#' marks; even a '#' for
// every byte of a 64 KiB block, more than any board asks for at once, fits, with a kilobyte for
// the lines around the marks. 17 s of unbroken talk.
inline constexpr std::uint32_t kDownloadQuietTalkLimit = 65536 + 1024;

// What one download attempt may send in its replies, headers and data counted alike. An honest
// board asks for every byte once and for its checksum once: the image and a 25- and a
// 35-character header per block, so under twice the image for blocks of more than 60 bytes. Eight
// times the image leaves room for every block to be asked for again several times; the margin
// carries the headers of a small image's requests (about a thousand of them).
inline constexpr std::uint64_t kDownloadAnswerFactor = 8;
inline constexpr std::uint64_t kDownloadAnswerMargin = 65536;

constexpr std::uint64_t DownloadAnswerLimit(std::uint64_t imageLength) {
  return kDownloadAnswerFactor * imageLength + kDownloadAnswerMargin;
}

}  // namespace dl
