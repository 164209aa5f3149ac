// The settings the command line gives, read once, apart from the state the run changes as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace dl {

inline constexpr std::uint16_t kMinBlockSize = 512;
inline constexpr std::uint16_t kMaxBlockSize = 16384;

struct RunSettings {
  std::uint8_t comPort = 1;       // C: COM<n>
  std::uint16_t blockSize = 0;    // G: 0 is no override, else kMinBlockSize..kMaxBlockSize
  std::string lifFileName;        // F: used by every request without a file of its own
  bool freezeRequested = false;   // E: keep the pause at exit
  bool runCommand = true;         // A clears it: no Run command at the end
  bool personalityCheck = true;   // X clears it
  bool listingRequested = false;  // L: print the LIF table of contents instead of downloading
};

struct RunState {
  bool logEnabled = false;  // O: the log file is open and receives the run's lines
  std::unique_ptr<platform::WritableFile> log;
  // O found a file in the log file's place: it is emptied only once the whole command line is read
  // and it is no file of the run (it might be the LIF or an image the run reads).
  bool logPending = false;
  bool pauseAtExit = true;           // on while the options are read
  std::int32_t osPlatform = 0;       // from the platform check (Win32 numbering)
  std::int32_t scannerPosition = 1;  // the next argument to scan; 0 is the program itself
};

}  // namespace dl
