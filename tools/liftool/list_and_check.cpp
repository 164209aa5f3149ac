#include "list_and_check.h"

#include <algorithm>
#include <vector>

#include "console/visible_text.h"
#include "lif/lif_contents.h"
#include "lif/lif_data.h"
#include "lif/lif_image.h"
#include "lif_rules.h"

namespace dl::lif {

namespace {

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
  if (LifCheck check = CheckLifHeader(image, header); check.status != LifCheckStatus::kOk)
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
    if (check.status != LifCheckStatus::kOk) problems.push_back(std::move(check.message));
  }
  return problems;
}

// Reads the file as a download reads it, so that what is shown is what a download would see; one
// byte more tells a file that a download would cut (`cut`; only the bytes it reads are kept).
bool ReadAsDownload(ToolFiles& files, const std::string& path, std::vector<std::uint8_t>& bytes,
                    bool& cut, Console& err) {
  std::string why;
  if (!files.Read(path, LIF_IMAGE_MAX_BYTES + 1, bytes, why)) {
    err.Printf("Error: Cannot read LIF file (%s): %s\n", VisibleText(path).c_str(), why.c_str());
    return false;
  }
  cut = bytes.size() > LIF_IMAGE_MAX_BYTES;
  if (cut) bytes.resize(LIF_IMAGE_MAX_BYTES);
  return true;
}

void NoteCut(const std::string& path, const char* what, Console& err) {
  err.Printf(
      "Note: LIF file (%s) is longer than the %zu bytes a download reads; only those are %s.\n",
      VisibleText(path).c_str(), LIF_IMAGE_MAX_BYTES, what);
}

// The stored name of the entry at `index`, as the listing shows it.
std::string EntryName(LifImage image, std::size_t index) {
  LifHeader header;
  DecodeLifHeader(image, header);
  const std::span<const std::uint8_t> directory = LifDirectory(image, header);
  LifDirectoryEntry entry;
  if (directory.size() / LIF_ENTRY_BYTES > index)
    DecodeLifEntry(directory.subspan(index * LIF_ENTRY_BYTES).first<LIF_ENTRY_BYTES>(), entry);
  return VisibleText(entry.name.data());
}

// The rules a listing marks beside an entry: whether a download reads it at all, and its checksum.
bool ListingRemarks(LifRule rule) {
  return rule == LifRule::kUnseen || rule == LifRule::kUnknownKind || rule == LifRule::kChecksum;
}

}  // namespace

int ListLif(ToolFiles& files, const std::string& path, Console& out, Console& err) {
  std::vector<std::uint8_t> bytes;
  bool cut = false;
  if (!ReadAsDownload(files, path, bytes, cut, err)) return 1;
  const std::vector<LifFinding> findings = CheckLifRules(bytes);
  PrintLifContents(out, bytes, [&findings](std::size_t index, const LifDirectoryEntry&) {
    std::string lines;
    for (const LifFinding& finding : findings) {
      if (finding.entry == index && ListingRemarks(finding.rule))
        lines += "Note:           " + FindingSentence(finding) + "\n";
    }
    return lines;
  });
  // The listing comes first, then what is wrong with what it showed.
  out.Flush();
  if (cut) NoteCut(path, "listed", err);
  const std::vector<std::string> problems = LifProblems(bytes);
  for (const std::string& problem : problems)
    err.Print(problem);
  if (!problems.empty()) {
    err.Printf("Error: (%s) is not a valid LIF file.\n", VisibleText(path).c_str());
    return 1;
  }
  if (CountProblems(findings) > 0) {
    err.Printf("Note: A download does not use (%s) as it was meant; liftool check says why.\n",
               VisibleText(path).c_str());
  }
  return 0;
}

int CheckLif(ToolFiles& files, const std::string& path, Console& out, Console& err) {
  std::vector<std::uint8_t> bytes;
  bool cut = false;
  if (!ReadAsDownload(files, path, bytes, cut, err)) return 1;
  if (cut) NoteCut(path, "checked", err);
  const std::string shown = VisibleText(path);
  const std::vector<LifFinding> findings = CheckLifRules(bytes);
  for (const LifFinding& finding : findings) {
    const char* kind = finding.note ? "Note" : "Error";
    if (finding.entry) {
      out.Printf("%s: LIF file (%s), entry %zu (%s): %s\n", kind, shown.c_str(), *finding.entry + 1,
                 EntryName(bytes, *finding.entry).c_str(), FindingSentence(finding).c_str());
    } else {
      out.Printf("%s: LIF file (%s): %s\n", kind, shown.c_str(), FindingSentence(finding).c_str());
    }
  }
  const std::size_t problems = CountProblems(findings);
  if (problems == 0) {
    out.Printf("LIF file (%s): a download can use it as it stands.\n", shown.c_str());
    return 0;
  }
  out.Printf("LIF file (%s): %zu %s; a download does not use it as it was meant.\n", shown.c_str(),
             problems, problems == 1 ? "problem" : "problems");
  return 1;
}

}  // namespace dl::lif
