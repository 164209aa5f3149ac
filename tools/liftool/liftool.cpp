#include "liftool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "lif/lif_contents.h"
#include "lif/lif_image.h"
#include "lif_writer.h"
#include "manifest.h"

namespace dl::lif {

namespace {

constexpr const char* kUsage =
    "Usage: liftool list FILE\n"
    "       liftool make OUT MANIFEST\n"
    "\n"
    "  list  prints the table of contents of the LIF file FILE, as download lists it.\n"
    "  make  writes the LIF file OUT from the statements in MANIFEST ('-' reads them from\n"
    "        standard input), one a line; '#' starts a comment:\n"
    "          library K100\n"
    "          version 0x00010200\n"
    "          entry boot file=boot.bin flash=0x0 revision=5.3.12 date=2003-05-14\n"
    "          entry main file=main.bin flash=0x10000 revision=5.3.12 high=16 date=2003-05-14\n"
    "          entry identity values=0xF1FF,0xF0FF\n"
    "        Entry kinds: boot main display picker drivsled tower rack webfoot comment\n"
    "        identity EOD. Entry keys: file= (relative to the manifest) values= flash=\n"
    "        revision=MAJOR.MINOR.BUILD high= date=YYYY-MM-DD checksum= offset= length=.\n"
    "        An EOD entry ends the directory unless the manifest lists one itself.\n";

// A manifest is a short text; anything longer is not one.
constexpr std::size_t kManifestLimit = 1 << 20;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool ReadStream(std::FILE* stream, std::size_t limit, std::vector<std::uint8_t>& bytes,
                std::string& why) {
  bytes.clear();
  std::vector<std::uint8_t> chunk(64 * 1024);
  while (bytes.size() < limit) {
    const std::size_t want = std::min(chunk.size(), limit - bytes.size());
    const std::size_t got = std::fread(chunk.data(), 1, want, stream);
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < want) break;
  }
  if (std::ferror(stream) != 0) {
    why = std::strerror(errno);
    return false;
  }
  return true;
}

// At most `limit` bytes of the file at `path`, or why it cannot be read.
bool ReadFileBytes(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                   std::string& why) {
  File file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    why = std::strerror(errno);
    return false;
  }
  return ReadStream(file.get(), limit, bytes, why);
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes,
                    std::string& why) {
  std::FILE* stream = std::fopen(path.c_str(), "wb");
  if (stream == nullptr) {
    why = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  int error = errno;
  const bool closed = std::fclose(stream) == 0;
  if (!closed) error = errno;
  if (!written || !closed) {
    why = std::strerror(error);
    return false;
  }
  return true;
}

int List(const std::string& path, Console& out, Console& err) {
  // Read exactly as a download reads it, so the listing shows what a download would see.
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!ReadFileBytes(path, LIF_IMAGE_MAX_BYTES, bytes, why)) {
    err.Printf("Error: Cannot read LIF file (%s): %s\n", path.c_str(), why.c_str());
    return 1;
  }
  PrintLifContents(out, bytes);
  return 0;
}

int Make(const std::string& outPath, const std::string& manifestPath, Console& out, Console& err) {
  std::vector<std::uint8_t> manifest;
  std::string why;
  const bool fromInput = manifestPath == "-";
  const bool read = fromInput ? ReadStream(stdin, kManifestLimit + 1, manifest, why)
                              : ReadFileBytes(manifestPath, kManifestLimit + 1, manifest, why);
  if (!read) {
    err.Printf("Error: Cannot read manifest (%s): %s\n", manifestPath.c_str(), why.c_str());
    return 1;
  }
  if (manifest.size() > kManifestLimit) {
    err.Printf("Error: Manifest (%s) is longer than %zu bytes.\n", manifestPath.c_str(),
               kManifestLimit);
    return 1;
  }

  // Image files named relative to the manifest are found beside it.
  const std::filesystem::path base =
      fromInput ? std::filesystem::path() : std::filesystem::path(manifestPath).parent_path();
  const FileReader readImage = [&base](const std::string& name, std::vector<std::uint8_t>& bytes,
                                       std::string& problem) {
    const std::filesystem::path path(name);
    const std::string resolved = path.is_absolute() ? name : (base / path).string();
    if (!ReadFileBytes(resolved, LIF_IMAGE_MAX_BYTES + 1, bytes, problem)) return false;
    if (bytes.size() > LIF_IMAGE_MAX_BYTES) {
      problem = Format("larger than the %zu bytes a download reads", LIF_IMAGE_MAX_BYTES);
      return false;
    }
    return true;
  };

  LifDescription description;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
  if (ParseManifest(text, readImage, description, error) != 0) {
    err.Printf("Error: Manifest (%s), %s.\n", manifestPath.c_str(), error.c_str());
    return 1;
  }
  error = CheckLifDescription(description);
  if (!error.empty()) {
    err.Printf("Error: Manifest (%s): %s.\n", manifestPath.c_str(), error.c_str());
    return 1;
  }
  const std::vector<std::uint8_t> lif = BuildLif(description);
  if (lif.size() > LIF_IMAGE_MAX_BYTES) {
    err.Printf(
        "Error: The LIF file would be %zu bytes, more than the %zu bytes a download reads.\n",
        lif.size(), LIF_IMAGE_MAX_BYTES);
    return 1;
  }
  if (!WriteFileBytes(outPath, lif, why)) {
    err.Printf("Error: Cannot write LIF file (%s): %s\n", outPath.c_str(), why.c_str());
    return 1;
  }
  out.Printf("Wrote %s: %zu bytes, %zu directory entries.\n", outPath.c_str(), lif.size(),
             description.entries.size() + (description.appendEod ? 1 : 0));
  return 0;
}

}  // namespace

int LiftoolMain(std::span<const std::string> args, Console& out, Console& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out.Print(kUsage);
    return 0;
  }
  if (args.size() == 2 && args[0] == "list") return List(args[1], out, err);
  if (args.size() == 3 && args[0] == "make") return Make(args[1], args[2], out, err);

  if (args.empty()) {
    err.Print("Error: No command given.\n");
  } else if (args[0] == "list" || args[0] == "make") {
    err.Printf("Error: Wrong number of arguments for %s.\n", args[0].c_str());
  } else {
    err.Printf("Error: Unknown command (%s).\n", args[0].c_str());
  }
  err.Print(kUsage);
  return 1;
}

}  // namespace dl::lif
