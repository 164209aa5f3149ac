#include "survey/download_estimate.h"

namespace dl {

namespace {

// Ten bits a byte (start, eight data, stop) at 38400 bit/s. The exchange goes one way at a time,
// so the bytes of both directions add up.
constexpr double kSecondsPerByte = 10.0 / 38400.0;

// One block: the board's send-bytes and send-checksum requests ("SB S1 00000000 00000400 \r\n",
// 26 bytes each), the header of our answer with the data (25) and our checksum line (35).
constexpr double kBlockOverheadBytes = 26 + 25 + 26 + 35;

// One memory read: "RB 10120 \r\n", the monitor's echo of it, the value and the prompt.
constexpr double kReadBytes = 34;
// One memory write: "WF 10121 ff \r\n", its echo, the line end and the prompt.
constexpr double kWriteBytes = 40;
// A connect with its echo, "ALIVE" and the empty lines after it; a disconnect with its echo.
constexpr double kConnectBytes = 53;
constexpr double kDisconnectBytes = 44;
// The download command with its echo, and the end marker with the prompt.
constexpr double kDownloadCommandBytes = 65;

// The reads a download makes of a board: its personality (the chain and two bytes, 10 reads),
// then both version texts (two chains and nine bytes each, 42 reads); after the image, the
// personality's address again (8 reads) for its two writes, and the personality read back (10).
constexpr double kReadsBeforeDecision = 10 + 42;
constexpr double kReadsAfterImage = 8 + 10;
constexpr double kWritesAfterImage = 2;

// The pause after each board the download asks (written, skipped, or absent).
constexpr double kPauseAfterBoardSeconds = 1.0;
// An absent board's slot that stays silent holds the connect for one read request of the
// download's minute-long time-out and the half second after it.
constexpr double kSilentSlotSeconds = 60.5;
// The run's own exchange: the version query and its reply, the attach, the library's identity
// (a connect, ten reads, a disconnect), "SS 0" and the Run command.
constexpr double kRunBytes = 400 + 2 * kDisconnectBytes + 2 * kConnectBytes + 10 * kReadBytes + 40;
// Without a serial number at its start, the download waits 5 s at its end and asks again.
constexpr double kSerialNumberRetrySeconds = 5.0;
constexpr double kSerialNumberQueryBytes = 400;

double BlocksOf(std::size_t bytes) {
  return static_cast<double>((bytes + kEstimateBlockBytes - 1) / kEstimateBlockBytes);
}

}  // namespace

DownloadEstimate EstimateDownload(const Survey& survey) {
  DownloadEstimate estimate;
  double lineBytes = kRunBytes;
  double waits = 0;
  if (survey.library.serialNumber.empty()) {
    lineBytes += kSerialNumberQueryBytes;
    waits += kSerialNumberRetrySeconds;
  }
  for (const BoardFacts& board : survey.boards) {
    if (!board.lif) continue;
    switch (board.lif->verdict) {
      case LifVerdict::kUpdate:
      case LifVerdict::kDowngrade:
        ++estimate.boards;
        estimate.bytes += board.lif->imageBytes;
        lineBytes += static_cast<double>(board.lif->imageBytes) +
                     BlocksOf(board.lif->imageBytes) * kBlockOverheadBytes + kConnectBytes +
                     (kReadsBeforeDecision + kReadsAfterImage) * kReadBytes +
                     kWritesAfterImage * kWriteBytes + kDownloadCommandBytes + kDisconnectBytes;
        waits += kPauseAfterBoardSeconds;
        break;
      case LifVerdict::kCurrent:
      case LifVerdict::kUnknown:
        lineBytes += kConnectBytes + kReadsBeforeDecision * kReadBytes + kDisconnectBytes;
        waits += kPauseAfterBoardSeconds;
        break;
      case LifVerdict::kAbsent:
        lineBytes += kConnectBytes;
        waits += kPauseAfterBoardSeconds + (board.wentQuiet ? kSilentSlotSeconds : 0);
        break;
      case LifVerdict::kNotInLif:
      case LifVerdict::kRefused:
        break;  // the pass ends before the line is used, and without its pause
    }
  }
  estimate.seconds = lineBytes * kSecondsPerByte + waits;
  return estimate;
}

}  // namespace dl
