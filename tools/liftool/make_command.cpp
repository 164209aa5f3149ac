/*
 * Runs `liftool make`. It reads a manifest from a file or from standard input and parses it into a
 * LifDescription, reading the image files it names on the way. It stops before building if the
 * output is one of its inputs, or if the manifest stores values of its own without --allow-faults.
 * It then fills default flash addresses, validates and builds the bytes, checks them by
 * CheckLifRules and reports each finding at the manifest line it came from. The file is written
 * only when no finding is a problem, or when faults are allowed; the Manifest's recorded lines tie
 * each finding back to its statement.
 */
#include "make_command.h"

#include <filesystem>
#include <vector>

#include "console/text_files.h"
#include "console/visible_text.h"
#include "lif/lif_image.h"
#include "lif_rules.h"
#include "lif_writer.h"
#include "manifest.h"
#include "update/image_version.h"

namespace dl::lif {

namespace {

// A manifest is a short text; anything longer is not one.
constexpr std::size_t kManifestLimit = 1 << 20;

const char* Plural(std::size_t count, const char* one, const char* many) {
  return count == 1 ? one : many;
}

// The name up to its first NUL, without trailing spaces: "boot    " gives "boot". An all-space
// name gives "", because npos + 1 wraps to 0.
std::string KindWord(const EntryDescription& entry) {
  const std::string name(entry.name.c_str());
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// A name as a path. Names are UTF-8 (on Windows too, where a path made of a plain string would take
// them for the ANSI code page).
std::filesystem::path AsPath(const std::string& name) {
  // Built from a u8string, so the path takes the bytes as UTF-8 on every platform.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The manifest as read, with where each part of the LIF came from.
struct Manifest {
  std::string shown;           // its name for messages
  std::filesystem::path base;  // where the image files it names are found
  LifDescription description;
  ManifestLines lines;

  // Absolute names come back unchanged; relative ones are joined to `base`, which is empty for a
  // manifest read from standard input, so they resolve against the current directory.
  std::string ImagePath(const std::string& name) const {
    const std::filesystem::path path = AsPath(name);
    if (path.is_absolute()) return name;
    const std::u8string joined = (base / path).u8string();
    return std::string(joined.begin(), joined.end());
  }

  std::string Place(int line, const std::string& what) const {
    if (line == 0) return Format("Manifest (%s)", shown.c_str());
    return Format("Manifest (%s), line %d (%s)", shown.c_str(), line, what.c_str());
  }

  // Where a finding about the built file comes from in the manifest.
  std::string PlaceOf(const LifFinding& finding) const {
    // An entry index past the manifest's own entries (the appended end-of-directory entry) falls
    // through to the file-wide cases below.
    if (finding.entry && *finding.entry < lines.entries.size()) {
      return Place(lines.entries[*finding.entry],
                   "entry " + KindWord(description.entries[*finding.entry]));
    }
    if (finding.rule == LifRule::kLibrary) return Place(lines.library, "library");
    // A layout finding is laid at the first stored key without '=': the header-field keys such as
    // directory-offset, unlike the entry keys such as offset=.
    if (finding.rule == LifRule::kLayout) {
      for (const ManifestLines::Stored& stored : lines.stored) {
        if (!stored.key.ends_with('=')) return Place(stored.line, stored.key);
      }
    }
    return Place(0, "");
  }
};

bool ReadManifest(ToolFiles& files, const std::string& path, std::vector<std::uint8_t>& bytes,
                  Console& err) {
  std::string why;
  // Asks for one byte past the limit, so an over-long manifest is refused below instead of being
  // silently cut.
  const bool read = path == "-" ? ReadStream(stdin, kManifestLimit + 1, bytes, why)
                                : files.Read(path, kManifestLimit + 1, bytes, why);
  if (!read) {
    err.Printf("Error: Cannot read manifest (%s): %s\n", VisibleText(path).c_str(), why.c_str());
    return false;
  }
  if (bytes.size() > kManifestLimit) {
    err.Printf("Error: Manifest (%s) is longer than %zu bytes.\n", VisibleText(path).c_str(),
               kManifestLimit);
    return false;
  }
  return true;
}

bool ParseIt(ToolFiles& files, const std::string& path, std::string_view text, Manifest& manifest,
             Console& err) {
  // UTF-16 text is refused before parsing, with a message naming the encoding found.
  if (const TextEncoding encoding = TextEncodingOf(text);
      encoding == TextEncoding::kUtf16Little || encoding == TextEncoding::kUtf16Big) {
    const std::string_view description = Utf16Description(encoding);
    err.Printf("Error: Manifest (%s) %.*s.\n", manifest.shown.c_str(),
               static_cast<int>(description.size()), description.data());
    return false;
  }
  // Image files named relative to the manifest are found beside it.
  manifest.base = path == "-" ? std::filesystem::path() : AsPath(path).parent_path();
  const FileReader readImage = [&manifest, &files](const std::string& name,
                                                   std::vector<std::uint8_t>& bytes,
                                                   std::string& problem) {
    // One byte more than a download reads, so that an image too large for a LIF fails here instead
    // of being cut.
    if (!files.Read(manifest.ImagePath(name), LIF_IMAGE_MAX_BYTES + 1, bytes, problem))
      return false;
    if (bytes.size() > LIF_IMAGE_MAX_BYTES) {
      problem = Format("larger than the %zu bytes a download reads", LIF_IMAGE_MAX_BYTES);
      return false;
    }
    return true;
  };
  std::string error;
  // Any nonzero result is a failure, and `error` says what went wrong.
  if (ParseManifest(text, readImage, manifest.description, manifest.lines, error) != 0) {
    err.Printf("Error: Manifest (%s), %s.\n", manifest.shown.c_str(), VisibleText(error).c_str());
    return false;
  }
  return true;
}

// The LIF file must be none of the files it is made from: writing it would destroy them.
bool ClashesWithInput(ToolFiles& files, const MakeRequest& request, const Manifest& manifest,
                      Console& err) {
  const auto out = files.IdentityOf(request.out);
  // With no identity for OUT, there is nothing to compare, so no clash is reported.
  if (!out) return false;
  const std::string shownOut = VisibleText(request.out);
  // A manifest read from standard input has no file to compare.
  if (request.manifest != "-" && files.IdentityOf(request.manifest) == out) {
    err.Printf("Error: LIF file (%s) is the manifest (%s) itself; nothing was written.\n",
               shownOut.c_str(), manifest.shown.c_str());
    return true;
  }
  for (std::size_t i = 0; i < manifest.lines.files.size(); ++i) {
    const std::string& name = manifest.lines.files[i];
    // Comparing identities catches the same file reached by another spelling. Empty names (entries
    // without file=) are skipped; files[i] and entries[i] describe the same manifest entry.
    if (name.empty() || files.IdentityOf(manifest.ImagePath(name)) != out) continue;
    err.Printf(
        "Error: LIF file (%s) is the image file (%s) that line %d of manifest (%s) names; "
        "nothing was written.\n",
        shownOut.c_str(), VisibleText(Excerpt(name)).c_str(), manifest.lines.entries[i],
        manifest.shown.c_str());
    return true;
  }
  return false;
}

// Values the manifest stores instead of the file's own make a file wrong on purpose.
bool StoresValuesOfItsOwn(const Manifest& manifest, Console& err) {
  // Every such line is reported, not only the first, before refusing.
  for (const ManifestLines::Stored& stored : manifest.lines.stored) {
    err.Printf(
        "Error: %s: stores a value of the manifest's own instead of the file's; a file made wrong "
        "on purpose takes --allow-faults.\n",
        manifest.Place(stored.line, stored.key).c_str());
  }
  return !manifest.lines.stored.empty();
}

// An image stored without flash= loads where images of its kind load.
void SetDefaultFlashAddresses(Manifest& manifest) {
  for (std::size_t i = 0; i < manifest.description.entries.size(); ++i) {
    EntryDescription& entry = manifest.description.entries[i];
    const BoardTypeId kind = BoardNameToType(std::span<const char, 8>(entry.name.data(), 8));
    // Only kinds from BOARD_BOOT to BOARD_WEBFOOT count as images; other entries keep whatever
    // flash address they already have.
    const bool image = kind >= BOARD_BOOT && kind <= BOARD_WEBFOOT;
    // An explicit flash= keeps its value, even when it is 0.
    if (image && !manifest.lines.flashGiven[i]) entry.flashAddress = LoadAddressOfKind(kind);
  }
}

}  // namespace

// Each stage prints its own error and returns 1; nothing is written before Replace near the end.
int MakeLif(ToolFiles& files, const MakeRequest& request, Console& out, Console& err) {
  Manifest manifest;
  manifest.shown = VisibleText(request.manifest);
  std::vector<std::uint8_t> bytes;
  if (!ReadManifest(files, request.manifest, bytes, err)) return 1;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!ParseIt(files, request.manifest, text, manifest, err)) return 1;
  if (ClashesWithInput(files, request, manifest, err)) return 1;
  if (!request.allowFaults && StoresValuesOfItsOwn(manifest, err)) return 1;
  // Runs after the stored-values check and before CheckLifDescription and the rule check, so the
  // default addresses are what those checks see.
  SetDefaultFlashAddresses(manifest);

  const std::string error = CheckLifDescription(manifest.description);
  if (!error.empty()) {
    err.Printf("Error: Manifest (%s): %s.\n", manifest.shown.c_str(), VisibleText(error).c_str());
    return 1;
  }
  const std::vector<std::uint8_t> lif = BuildLif(manifest.description);
  // Measured on the built bytes, since only they include the header, the gap and the directory.
  if (lif.size() > LIF_IMAGE_MAX_BYTES) {
    err.Printf(
        "Error: The LIF file would be %zu bytes, more than the %zu bytes a download reads.\n",
        lif.size(), LIF_IMAGE_MAX_BYTES);
    return 1;
  }

  // The file as a download would take it, by the download's own rules.
  const std::vector<LifFinding> findings = CheckLifRules(lif);
  const std::size_t problems = CountProblems(findings);
  for (const LifFinding& finding : findings) {
    // With --allow-faults, problems are shown as warnings instead of errors; notes stay notes
    // either way.
    const char* kind = finding.note ? "Note" : request.allowFaults ? "Warning" : "Error";
    err.Printf("%s: %s: %s\n", kind, manifest.PlaceOf(finding).c_str(),
               FindingSentence(finding).c_str());
  }
  const std::string shownOut = VisibleText(request.out);
  // Notes alone never stop the file from being written.
  if (problems > 0 && !request.allowFaults) {
    err.Printf(
        "Error: LIF file (%s) not written: %zu %s above. liftool make --allow-faults makes such a "
        "file all the same, for tests and fault rehearsals.\n",
        shownOut.c_str(), problems, Plural(problems, "problem", "problems"));
    return 1;
  }

  std::string why;
  if (!files.Replace(request.out, lif, why)) {
    err.Printf("Error: Cannot write LIF file (%s): %s\n", shownOut.c_str(), why.c_str());
    return 1;
  }
  const std::size_t entries =
      manifest.description.entries.size() + (manifest.description.appendEod ? 1 : 0);
  out.Printf("Wrote %s: %zu bytes, %zu directory entries.\n", shownOut.c_str(), lif.size(),
             entries);
  if (request.allowFaults && problems > 0) {
    out.Printf("Made with --allow-faults: a download does not use it as it was meant (%zu %s).\n",
               problems, Plural(problems, "problem", "problems"));
  } else if (request.allowFaults && !manifest.lines.stored.empty()) {
    out.Printf("Made with --allow-faults: it stores %zu %s of the manifest's own.\n",
               manifest.lines.stored.size(),
               Plural(manifest.lines.stored.size(), "value", "values"));
  }
  return 0;
}

}  // namespace dl::lif
