/*
 * Sends liftool's file reads and replacements through the platform FileSystem and turns its
 * numeric error codes into the system's own text. Read and Replace both pass a nonzero code to
 * Explain, which asks the System for its text and falls back to "error N". ReadStream reads a
 * standard stream, such as a manifest given as '-', in 64 KiB chunks up to a limit.
 */
#include "tool_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/console.h"

namespace dl::lif {

bool ToolFiles::Read(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     std::string& why) {
  const std::uint32_t error = files_.ReadWholeFile(path, limit, bytes);
  // A code of 0 means success; any other code is explained.
  if (error == 0) return true;
  why = Explain(error);
  return false;
}

bool ToolFiles::Replace(const std::string& path, std::span<const std::uint8_t> bytes,
                        std::string& why) {
  const std::uint32_t error = files_.ReplaceWhole(path, bytes);
  if (error == 0) return true;
  why = Explain(error);
  return false;
}

std::string ToolFiles::Explain(std::uint32_t error) {
  const platform::ErrorText text = system_.ErrorTextFor(error);
  if (text.found) return text.text;
  // Without a system text, the code is shown as a number, for example "error 1234".
  return Format("error %lu", static_cast<unsigned long>(error));
}

bool ReadStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes,
                std::string& why) {
  bytes.clear();
  std::vector<std::uint8_t> chunk(64 * 1024);
  // Stops after exactly limit bytes and still succeeds, whether or not more input follows.
  while (bytes.size() < limit) {
    const std::size_t want = std::min(chunk.size(), limit - bytes.size());
    const std::size_t got = std::fread(chunk.data(), 1, want, stream);
    // Only the bytes actually read are appended, so a short last read keeps its partial chunk.
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    // A short read means end of file or an error. ferror below tells the two apart.
    if (got < want) break;
  }
  if (std::ferror(stream) != 0) {
    // errno as the failing fread left it.
    why = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace dl::lif
