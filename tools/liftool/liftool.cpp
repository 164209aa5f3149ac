#include "liftool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "console/visible_text.h"
#include "lif/lif_contents.h"
#include "lif/lif_data.h"
#include "lif/lif_image.h"
#include "lif_writer.h"
#include "manifest.h"

namespace dl::lif {

namespace {

constexpr const char* kUsage =
    "Usage: liftool list FILE\n"
    "       liftool make OUT MANIFEST\n"
    "\n"
    "  list  prints the table of contents of the LIF file FILE, as download lists it, and\n"
    "        ends with exit code 1 when the file is not a valid LIF.\n"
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

// Files are read and written through the platform, as download reads them: only regular files
// (a FIFO would keep the tool waiting for ever, /dev/zero would never end), at most as many bytes
// as asked for, and with the same messages for what the system refuses.
class Files {
 public:
  Files(platform::FileSystem& files, platform::System& system) : files_(files), system_(system) {}

  // At most `limit` bytes of the file at `path`, or why it cannot be read.
  bool Read(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
            std::string& why) {
    const std::uint32_t error = files_.ReadWholeFile(path, limit, bytes);
    if (error == 0) return true;
    why = Explain(error);
    return false;
  }

  bool Write(const std::string& path, std::span<const std::uint8_t> bytes, std::string& why) {
    std::uint32_t error = 0;
    const std::unique_ptr<platform::WritableFile> file = files_.CreateExclusive(path, error);
    if (!file) {
      why = Explain(error);
      return false;
    }
    if (!file->Write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      why = "writing it failed";
      return false;
    }
    return true;
  }

 private:
  std::string Explain(std::uint32_t error) {
    const platform::ErrorText text = system_.ErrorTextFor(error);
    if (text.found) return text.text;
    return Format("error %lu", static_cast<unsigned long>(error));
  }

  platform::FileSystem& files_;
  platform::System& system_;
};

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

// What makes `image` unusable as a LIF file, each as a complete message ("Error: ...\n"): a header
// that names no known library, a header or directory that does not lie within the file, an
// entry whose data does not, an identity record too long. Empty for a valid file.
std::vector<std::string> LifProblems(LifImage image) {
  std::vector<std::string> problems;
  LifHeader header;
  if (DecodeLifHeader(image, header) == LIF_LIBRARY_NONE) {
    problems.push_back(
        "Error: The LIF header names no known library type: it needs the magic (LIF ) and the "
        "library name K100 or K1000.\n");
  }
  if (LifCheck check = CheckLifHeader(image, header); check.status != LIF_CHECK_OK)
    problems.push_back(std::move(check.message));
  // Every entry the listing shows, whatever its kind and wherever it stands.
  const std::span<const std::uint8_t> directory = LifDirectory(image, header);
  const std::size_t entries = std::min<std::size_t>(header.directoryLength / LIF_ENTRY_BYTES,
                                                    directory.size() / LIF_ENTRY_BYTES);
  for (std::size_t index = 0; index < entries; ++index) {
    LifDirectoryEntry entry;
    const BoardTypeId kind =
        DecodeLifEntry(directory.subspan(index * LIF_ENTRY_BYTES).first<LIF_ENTRY_BYTES>(), entry);
    LifCheck check;
    if (kind == BOARD_IDENTITY) {
      std::vector<std::uint16_t> values;
      check = GetIdentityValues(image, header, entry, values);
    } else {
      std::span<const std::uint8_t> data;
      check = GetEntryData(image, header, entry, data);
    }
    if (check.status != LIF_CHECK_OK) problems.push_back(std::move(check.message));
  }
  return problems;
}

int List(Files& files, const std::string& path, Console& out, Console& err) {
  // Read as a download reads it, so the listing shows what a download would see; one byte more
  // tells a file that a download would cut.
  std::vector<std::uint8_t> bytes;
  std::string why;
  if (!files.Read(path, LIF_IMAGE_MAX_BYTES + 1, bytes, why)) {
    err.Printf("Error: Cannot read LIF file (%s): %s\n", VisibleText(path).c_str(), why.c_str());
    return 1;
  }
  const bool cut = bytes.size() > LIF_IMAGE_MAX_BYTES;
  if (cut) bytes.resize(LIF_IMAGE_MAX_BYTES);
  PrintLifContents(out, bytes);
  // The listing comes first, then what is wrong with what it showed.
  out.Flush();
  if (cut) {
    err.Printf(
        "Note: LIF file (%s) is longer than the %zu bytes a download reads; only those "
        "are listed.\n",
        VisibleText(path).c_str(), LIF_IMAGE_MAX_BYTES);
  }
  const std::vector<std::string> problems = LifProblems(bytes);
  for (const std::string& problem : problems)
    err.Print(problem);
  if (problems.empty()) return 0;
  err.Printf("Error: (%s) is not a valid LIF file.\n", VisibleText(path).c_str());
  return 1;
}

int Make(Files& files, const std::string& outPath, const std::string& manifestPath, Console& out,
         Console& err) {
  std::vector<std::uint8_t> manifest;
  std::string why;
  const bool fromInput = manifestPath == "-";
  const bool read = fromInput ? ReadStream(stdin, kManifestLimit + 1, manifest, why)
                              : files.Read(manifestPath, kManifestLimit + 1, manifest, why);
  if (!read) {
    err.Printf("Error: Cannot read manifest (%s): %s\n", VisibleText(manifestPath).c_str(),
               why.c_str());
    return 1;
  }
  if (manifest.size() > kManifestLimit) {
    err.Printf("Error: Manifest (%s) is longer than %zu bytes.\n",
               VisibleText(manifestPath).c_str(), kManifestLimit);
    return 1;
  }

  // Image files named relative to the manifest are found beside it. Names are UTF-8 (on Windows
  // too, where a path made of a plain string would take them for the ANSI code page).
  const auto asPath = [](const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
  };
  const std::filesystem::path base =
      fromInput ? std::filesystem::path() : asPath(manifestPath).parent_path();
  const FileReader readImage = [&base, &files, &asPath](const std::string& name,
                                                        std::vector<std::uint8_t>& bytes,
                                                        std::string& problem) {
    const std::filesystem::path path = asPath(name);
    const std::u8string joined = (base / path).u8string();
    const std::string resolved =
        path.is_absolute() ? name : std::string(joined.begin(), joined.end());
    if (!files.Read(resolved, LIF_IMAGE_MAX_BYTES + 1, bytes, problem)) return false;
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
    err.Printf("Error: Manifest (%s), %s.\n", VisibleText(manifestPath).c_str(),
               VisibleText(error).c_str());
    return 1;
  }
  error = CheckLifDescription(description);
  if (!error.empty()) {
    err.Printf("Error: Manifest (%s): %s.\n", VisibleText(manifestPath).c_str(),
               VisibleText(error).c_str());
    return 1;
  }
  const std::vector<std::uint8_t> lif = BuildLif(description);
  if (lif.size() > LIF_IMAGE_MAX_BYTES) {
    err.Printf(
        "Error: The LIF file would be %zu bytes, more than the %zu bytes a download reads.\n",
        lif.size(), LIF_IMAGE_MAX_BYTES);
    return 1;
  }
  if (!files.Write(outPath, lif, why)) {
    err.Printf("Error: Cannot write LIF file (%s): %s\n", VisibleText(outPath).c_str(),
               why.c_str());
    return 1;
  }
  out.Printf("Wrote %s: %zu bytes, %zu directory entries.\n", VisibleText(outPath).c_str(),
             lif.size(), description.entries.size() + (description.appendEod ? 1 : 0));
  return 0;
}

}  // namespace

int LiftoolMain(std::span<const std::string> args, platform::FileSystem& fileSystem,
                platform::System& system, Console& out, Console& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    out.Print(kUsage);
    return 0;
  }
  Files files(fileSystem, system);
  if (args.size() == 2 && args[0] == "list") return List(files, args[1], out, err);
  if (args.size() == 3 && args[0] == "make") return Make(files, args[1], args[2], out, err);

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
