/*
 * Checks a LIF library file the way a download reads it and returns findings, each either a
 * problem or a note. CheckLifRules checks the header first and stops there if a download would
 * refuse the whole file, then checks the identity record, then walks each directory entry. Entries
 * that no download search reaches go to CheckSight; boot and application entries go to CheckImage,
 * which runs the same image checks as a download pass; each entry not sent to CheckSight also has
 * its checksum compared. Each finding carries its rule, entry index and two texts, which
 * FindingSentence joins, and CountProblems counts the findings that are not notes.
 */
#include "lif_rules.h"

#include <algorithm>

#include "console/console.h"
#include "console/visible_text.h"
#include "lif/lif_data.h"
#include "lif_writer.h"
#include "monitor/board_identity.h"
#include "update/image_checks.h"
#include "update/image_version.h"
#include "update/version_match.h"

namespace dl::lif {

namespace {

// How many identity values a finding shows before it says there are more.
constexpr std::size_t kValuesShown = 8;

unsigned long Long(std::uint32_t value) {
  // Widened so that it matches the %08lx conversions it is passed to.
  return static_cast<unsigned long>(value);
}

// A kind as a word in a sentence: its stored name without the trailing spaces.
std::string KindWord(BoardTypeId kind) {
  const std::string_view name = GetBoardName(kind);
  // When the name is all spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so the word
  // is empty.
  return std::string(name.substr(0, name.find_last_not_of(' ') + 1));
}

// The last line of what a pass prints, without its line end: the refusal a download shows.
std::string RefusalLine(const std::string& output) {
  // Trailing line ends are removed first, then the text after the last '\n' is kept; with a single
  // line, rfind gives npos and npos + 1 is 0, so the whole text stays. "a\nError: x.\n\n" gives
  // "Error: x.".
  std::string text = output.substr(0, output.find_last_not_of('\n') + 1);
  return text.substr(text.rfind('\n') + 1);
}

// A check's message as part of a sentence: "Error: The data ... bytes.\n" gives "the data ...
// bytes".
std::string AsClause(const std::string& message) {
  std::string text = RefusalLine(message);
  if (text.starts_with("Error: ")) text.erase(0, 7);
  if (text.ends_with('.')) text.pop_back();
  // Only an ASCII capital is lowered: adding 32 maps 'A'..'Z' to 'a'..'z'.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string Quote(const std::string& text) {
  return "\"" + VisibleText(text) + "\"";
}

LifFinding Problem(LifRule rule, std::optional<std::size_t> entry, std::string what,
                   std::string effect) {
  // The second field is false here and true in Note; CountProblems counts only the false ones.
  return {rule, false, entry, std::move(what), std::move(effect)};
}

LifFinding Note(LifRule rule, std::optional<std::size_t> entry, std::string what,
                std::string effect) {
  return {rule, true, entry, std::move(what), std::move(effect)};
}

// A download pass's checks of the kind's image, as a run that gives the board a new identity and
// checks no library makes them.
PassImage DownloadChecks(LifImage image, BoardTypeId kind) {
  // Boot images go through the boot checks; every other kind goes through the application checks
  // with a new personality and the identity check off, so none of these findings depends on the
  // library's identity.
  if (kind == BOARD_BOOT) return CheckBootImage({image});
  return CheckApplicationImage(kind, {image}, {PersonalityMode::PERSONALITY_NEW, 0},
                               IdentityCheck::kOff);
}

// The header a download takes: magic, library name, and a directory within the file. False when
// a download refuses the file as a whole for it.
bool CheckHeader(LifImage image, LifHeader& header, std::vector<LifFinding>& findings) {
  // Any result other than LIF_LIBRARY_100 stops every further check. The quoted refusal is the
  // last line the boot pass prints for the same file.
  if (DecodeLifHeader(image, header) != LIF_LIBRARY_100) {
    const std::string refusal = RefusalLine(CheckBootImage({image}).output);
    // Magic and library name are read as C strings from their arrays; a magic other than "LIF "
    // picks the first text, and otherwise the library name is blamed.
    const std::string what = std::string_view(header.magic.data()) != "LIF "
                                 ? Format("the header begins with (%s), not the magic (LIF )",
                                          VisibleText(header.magic.data()).c_str())
                                 : Format("the header names the library (%s), not (K100    )",
                                          VisibleText(header.libraryName.data()).c_str());
    findings.push_back(Problem(LifRule::kLibrary, std::nullopt, what,
                               "download refuses every board: " + Quote(refusal)));
    return false;
  }
  // The header can be the right library and still be refused for its layout; the directory is then
  // not walked at all.
  if (const LifCheck check = CheckLifHeader(image, header); check.status != LifCheckStatus::kOk) {
    findings.push_back(Problem(LifRule::kLayout, std::nullopt, AsClause(check.message),
                               "download refuses every board, saying so"));
    return false;
  }
  return true;
}

std::string ValuesText(const std::vector<std::uint16_t>& values) {
  if (values.empty()) return "no value";
  std::string text;
  for (std::size_t i = 0; i < values.size() && i < kValuesShown; ++i)
    text += Format("%s0x%04X", i == 0 ? "" : ", ", unsigned{values[i]});
  if (values.size() > kValuesShown) text += Format(" ... (%zu values)", values.size());
  return text;
}

// The identity record as the application pass takes it: it must be there for every download from
// the file, and name the library's identity for a board whose identity is matched with it.
void CheckIdentity(LifImage image, const LifHeader& header, std::vector<LifFinding>& findings) {
  const PassImage fit = CheckLifFitsLibrary(image, kLibraryIdentity);
  // A file that fits the library identity gives no finding; otherwise the finding tells a missing
  // record apart from one that is unreadable or names other values.
  if (fit.Ready()) return;
  const std::string refusal = Quote(RefusalLine(fit.output));
  const std::span<const std::uint8_t> directory = LifDirectory(image, header);
  const std::optional<std::size_t> index = FindLifEntryIndex(directory, BOARD_IDENTITY);
  if (!index) {
    findings.push_back(Problem(
        LifRule::kIdentity, std::nullopt, "no identity record where a download looks for one",
        "download refuses every board it would update from the file: " + refusal));
    return;
  }
  LifDirectoryEntry entry;
  // Entry `index` begins at index * LIF_ENTRY_BYTES within the directory.
  DecodeLifEntry(directory.subspan(*index * LIF_ENTRY_BYTES).first<LIF_ENTRY_BYTES>(), entry);
  std::vector<std::uint16_t> values;
  const LifCheck check = GetIdentityValues(image, header, entry, values);
  // When the values cannot be read, the reader's own message becomes the clause.
  const std::string what =
      check.status != LifCheckStatus::kOk
          ? AsClause(check.message)
          : Format("the identity record holds %s, not the library's identity 0x%04X",
                   ValuesText(values).c_str(), unsigned{kLibraryIdentity});
  findings.push_back(Problem(
      LifRule::kIdentity, index, what,
      "download refuses a board named without /K, whose identity it matches with the file: " +
          refusal));
}

// An entry no search of a download reaches.
void CheckSight(LifImage image, std::span<const std::uint8_t> directory, std::size_t index,
                BoardTypeId kind, LifEntrySight sight, std::vector<LifFinding>& findings) {
  std::string what;
  std::string effect = "download never reads it";
  if (sight == LifEntrySight::kBehindFirst) {
    // value_or(0) leaves entry 1 named if no first entry is found.
    const std::size_t first = FindLifEntryIndex(directory, kind).value_or(0);
    what = Format("a second %s entry; entry %zu is the first", KindWord(kind).c_str(), first + 1);
    effect = "download uses that one and never reads this";
  } else {
    if (sight == LifEntrySight::kAfterEnd) {
      const std::size_t end = FindLifEntryIndex(directory, BOARD_EOD).value_or(0);
      what = Format("it follows the end-of-directory entry (entry %zu)", end + 1);
    } else {
      what = Format("it is entry %zu, past the %zu entries a download searches", index + 1,
                    LIF_SEARCH_ENTRIES);
    }
    // What a download says when it finds no entry of this kind at all.
    const PassImage pass = DownloadChecks(image, kind);
    // The download's refusal is quoted only when no reachable entry of this kind exists, so that
    // this unseen entry is why a download refuses. Identity entries are left out here because
    // CheckIdentity reports on them.
    if (kind != BOARD_IDENTITY && !pass.Ready() &&
        FindLifEntryIndex(directory, kind) == std::nullopt)
      effect += ": " + Quote(RefusalLine(pass.output));
  }
  findings.push_back(Problem(LifRule::kUnseen, index, what, effect));
}

void CheckChecksum(LifImage image, const LifHeader& header, std::size_t index,
                   const LifDirectoryEntry& entry, std::vector<LifFinding>& findings) {
  std::span<const std::uint8_t> data;
  // When the data does not lie within the file there is no checksum note; for image kinds
  // CheckImage reports it through RefusedBecause.
  if (GetEntryData(image, header, entry, data).status != LifCheckStatus::kOk) return;
  const std::uint32_t sum = SumOfBytes(data);
  // A plain byte sum; a mismatch is only a note.
  if (sum == entry.checksum) return;
  findings.push_back(
      Note(LifRule::kChecksum, index,
           Format("the stored checksum 0x%08lx is not the byte sum of the data (0x%08lx)",
                  Long(entry.checksum), Long(sum)),
           "download does not use it (the format does not say how it is made)"));
}

// Why the pass refused the entry's image, in a few words.
std::string RefusedBecause(LifImage image, const LifHeader& header, BoardTypeId kind,
                           const LifDirectoryEntry& entry) {
  std::span<const std::uint8_t> data;
  if (const LifCheck check = GetEntryData(image, header, entry, data);
      check.status != LifCheckStatus::kOk) {
    return "its data does not lie within the file";
  }
  // The causes are tried in order: data outside the file, then empty data; any other refusal of an
  // application kind is put down to its major revision.
  if (data.empty()) return "it holds no data";
  if (kind != BOARD_BOOT) {
    return Format("major revision %u is below 5, the first for this library type",
                  unsigned{entry.revision.major});
  }
  return "its image cannot be used";
}

// The image of a boot or application entry that a download reads: what the pass makes of it, then
// what a board does with it.
void CheckImage(LifImage image, const LifHeader& header, std::size_t index, BoardTypeId kind,
                const LifDirectoryEntry& entry, std::vector<LifFinding>& findings) {
  const bool boot = kind == BOARD_BOOT;
  const PassImage pass = DownloadChecks(image, kind);
  // A refused image gets no further checks.
  if (!pass.Ready()) {
    findings.push_back(Problem(LifRule::kEntryRefused, index,
                               RefusedBecause(image, header, kind, entry),
                               "download refuses it: " + Quote(RefusalLine(pass.output))));
    return;
  }

  const std::string revision = FormatRevisionText(entry.revision);
  // The version text check below runs only when the revision text has exactly kVersionTextLength
  // characters.
  const bool revisionFits = revision.size() == kVersionTextLength;
  if (!boot && !revisionFits) {
    findings.push_back(Problem(
        LifRule::kRevisionText, index,
        Format("revision %u.%u.%u reads %s, %zu characters, but a board keeps %zu for its version",
               unsigned{entry.revision.major}, unsigned{entry.revision.minor},
               unsigned{entry.revision.build}, revision.c_str(), revision.size(),
               kVersionTextLength),
        "no board ever reports it: download rewrites the board on every run"));
  }

  const std::uint32_t load = LoadAddressOfKind(kind);
  // Compared with where the kind's images load; the image is checked further below at the kind's
  // load address, not at its own.
  if (pass.loadAddress != load) {
    findings.push_back(Problem(
        LifRule::kFlashAddress, index,
        Format("flash address 0x%08lx is not where %s images load (0x%08lx)",
               Long(pass.loadAddress), KindWord(kind).c_str(), Long(load)),
        Format("download writes the image at 0x%08lx all the same", Long(pass.loadAddress))));
  }

  // Whether it is an image of its kind is asked where images of its kind load: one stored for
  // another address is told of above.
  const CodeArea area = boot ? CodeArea::CODE_AREA_BOOT : CodeArea::CODE_AREA_APPLICATION;
  const char* areaWord = boot ? "boot" : "application";
  const ImageVersion version = ReadImageVersion(pass.image, load, area);
  // Worked out in 64 bits so that load + size - 1 cannot wrap past 0xFFFFFFFF.
  const std::uint64_t last = std::uint64_t{load} + pass.image.size() - 1;
  // A chain that leaves the image is a problem, an anchor outside the image only a note, and a
  // version that can be read is compared with the revision.
  switch (version.reach) {
    case ImageVersionReach::kLeavesImage:
      findings.push_back(Problem(
          LifRule::kOtherKind, index,
          Format(
              "it is no %s image: its chain from the %s anchor 0x%08lx leads out of it (the %.*s "
              "address 0x%08lx lies outside 0x%08lx-0x%08llx, where it loads)",
              boot ? "boot" : KindWord(kind).c_str(), areaWord, Long(CodeAreaAnchor(area)),
              static_cast<int>(version.link.size()), version.link.data(), Long(version.address),
              Long(load), static_cast<unsigned long long>(last)),
          boot ? "once it is in, the board finds no boot version through that chain"
               : "once it is in, the board finds no version through that chain, and download "
                 "writes the personality wherever the chain leads"));
      break;
    case ImageVersionReach::kAnchorOutside:
      findings.push_back(Note(LifRule::kVersionUnchecked, index,
                              Format("the image (0x%08lx-0x%08llx, where it loads) does not hold "
                                     "the %s anchor 0x%08lx",
                                     Long(load), static_cast<unsigned long long>(last), areaWord,
                                     Long(CodeAreaAnchor(area))),
                              "the version it gives the board could not be checked"));
      break;
    case ImageVersionReach::kRead:
      // Boot images, and revision texts of the wrong length (reported above), are not compared.
      if (!boot && revisionFits && !VersionMatchesRevision(version.text, revision)) {
        findings.push_back(Problem(
            LifRule::kVersionText, index,
            Format("its version text reads %s, not the revision %s",
                   Quote(std::string(VersionAsText(version.text))).c_str(), revision.c_str()),
            "a board that took it never reports the revision: download rewrites the board on "
            "every run"));
      }
      break;
  }
}

}  // namespace

std::vector<LifFinding> CheckLifRules(LifImage image) {
  std::vector<LifFinding> findings;
  LifHeader header;
  if (!CheckHeader(image, header, findings)) return findings;
  CheckIdentity(image, header, findings);

  const std::span<const std::uint8_t> directory = LifDirectory(image, header);
  // Directory bytes beyond a whole number of entries are dropped by the division.
  const std::size_t entries = header.directoryLength / LIF_ENTRY_BYTES;
  for (std::size_t index = 0; index < entries; ++index) {
    LifDirectoryEntry entry;
    const BoardTypeId kind =
        DecodeLifEntry(directory.subspan(index * LIF_ENTRY_BYTES).first<LIF_ENTRY_BYTES>(), entry);
    const LifEntrySight sight = SightOfLifEntry(directory, index);
    // Seen and not-sought entries get the checks below; any other sight goes to CheckSight alone,
    // with no checksum check.
    if (sight != LifEntrySight::kSeen && sight != LifEntrySight::kNotSought) {
      CheckSight(image, directory, index, kind, sight, findings);
      continue;
    }
    // BOARD_NONE means the entry's name matches no board kind.
    if (kind == BOARD_NONE) {
      findings.push_back(
          Note(LifRule::kUnknownKind, index,
               Format("no board kind has the name (%s)", VisibleText(entry.name.data()).c_str()),
               "download never reads it"));
    } else if (kind != BOARD_COMMENT && kind != BOARD_EOD && kind != BOARD_IDENTITY) {
      CheckImage(image, header, index, kind, entry, findings);
    }
    CheckChecksum(image, header, index, entry, findings);
  }
  return findings;
}

std::string FindingSentence(const LifFinding& finding) {
  std::string sentence = finding.what + "; " + finding.effect;
  // A sentence that ends quoting the download's own message ends with that message's stop.
  if (!sentence.ends_with("\"")) sentence += '.';
  return sentence;
}

std::size_t CountProblems(const std::vector<LifFinding>& findings) {
  // A finding counts as a problem when its note flag is false.
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(), [](const LifFinding& f) { return !f.note; }));
}

}  // namespace dl::lif
