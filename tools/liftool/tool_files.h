// Files as liftool reads and writes them: through the platform, as download reads its files, so
// that the same files are refused for the same reasons with the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace dl::lif {

class ToolFiles {
 public:
  ToolFiles(platform::FileSystem& files, platform::System& system)
      : files_(files), system_(system) {}

  // At most `limit` bytes of the file at `path`, or the system's reason why it cannot be read.
  // Only a regular file is read: a FIFO would keep the tool waiting for ever, /dev/zero never end.
  bool Read(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
            std::string& why);

  // Replaces the file at `path` with `bytes` as a whole (or creates it): the old file stays as it
  // was unless all the new bytes took its place. False with the system's reason otherwise.
  bool Replace(const std::string& path, std::span<const std::uint8_t> bytes, std::string& why);

  // What the system says the file at `path` is; nothing when there is none.
  std::optional<platform::FileIdentity> IdentityOf(const std::string& path) {
    return files_.IdentityOf(path);
  }

 private:
  std::string Explain(std::uint32_t error);

  platform::FileSystem& files_;
  platform::System& system_;
};

// At most `limit` bytes of standard input (a manifest given as '-').
bool ReadStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes,
                std::string& why);

}  // namespace dl::lif
