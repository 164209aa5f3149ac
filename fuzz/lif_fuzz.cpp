// Arbitrary bytes as a LIF file: header and entry decoding, the directory search, entry data,
// identity records and the listing must read nothing outside the bytes and keep their promises.
// The same bytes then go the way a request's file goes: into the fake file system, read back with
// a run's limit, and through the boot and application passes' checks for every board type and
// personality mode, as the LIF and as an own image; whatever image a check hands out lies within
// the bytes read, is the entry's data (or the whole own file), and an own image is never longer
// than the limit. Own files around that limit are tried once at the start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "lif/lif_contents.h"
#include "lif/lif_data.h"
#include "lif/lif_image.h"
#include "lif_rules.h"
#include "platform/fake/fake_platform.h"
#include "update/image_checks.h"
#include "update/image_version.h"

namespace {

using enum dl::CodeArea;
using enum dl::PersonalityMode;

// Throws the listing away, counting the entry blocks it starts.
class CountingTerminal final : public dl::platform::Terminal {
 public:
  void Write(std::string_view text) override {
    if (text == "-----\n") ++entryBlocks;
  }
  void Flush() override {}
  void DiscardTypeAhead() override {}
  int ReadChar() override { return -1; }

  std::size_t entryBlocks = 0;
};

void Require(bool promise) {
  if (!promise) std::abort();
}

bool Within(std::span<const std::uint8_t> image, std::span<const std::uint8_t> part) {
  return part.empty() ||
         (part.data() >= image.data() && part.data() + part.size() <= image.data() + image.size());
}

void CheckEntry(dl::LifImage image, const dl::LifHeader& header,
                const dl::LifDirectoryEntry& entry) {
  std::span<const std::uint8_t> data;
  const dl::LifCheck check = dl::GetEntryData(image, header, entry, data);
  if (check.status == dl::LifCheckStatus::kOk) {
    Require(Within(image, data) && data.size() == entry.length && check.message.empty());
    unsigned sum = 0;
    for (const std::uint8_t byte : data)
      sum += byte;  // every byte handed out is touched, so a stray one is caught
    Require(sum <= 255u * data.size());
  } else {
    Require(data.empty() && check.message.starts_with("Error: ") && check.message.ends_with("\n"));
  }

  std::vector<std::uint16_t> values;
  const dl::LifCheck identity = dl::GetIdentityValues(image, header, entry, values);
  Require(values.size() <= dl::LIF_IDENTITY_MAX_VALUES);
  Require(identity.status == dl::LifCheckStatus::kOk ? values.size() == entry.length / 2
                                                     : values.empty());

  const std::string revision = dl::FormatRevisionText(entry.revision);
  Require(revision.size() >= 9 && revision.size() <= 12);
}

void CheckPass(const dl::PassImage& pass, std::span<const std::uint8_t> file) {
  if (pass.stop) {
    // A refusal is data beside its printed line: a reason exactly when refused, and its sentence.
    const bool refused = *pass.stop == dl::PassStop::kRefused;
    Require(pass.image.empty() && refused == (pass.refusal != dl::ImageRefusal::kNone));
    Require(!refused || pass.output.ends_with(pass.refusalSentence + "\n"));
    return;
  }
  Require(Within(file, pass.image) && pass.refusal == dl::ImageRefusal::kNone);
}

// The checks of a LIF request: an image handed out is the entry's data, where the entry loads.
void CheckLifPasses(std::span<const std::uint8_t> file, std::uint16_t personality) {
  dl::LifHeader header;
  dl::DecodeLifHeader(file, header);
  const std::span<const std::uint8_t> directory = dl::LifDirectory(file, header);

  const dl::PassImage boot = dl::CheckBootImage({file});
  CheckPass(boot, file);
  if (boot.Ready()) {
    dl::LifDirectoryEntry entry;
    Require(dl::FindLifEntry(directory, dl::BOARD_BOOT, entry) == dl::BOARD_BOOT);
    Require(boot.image.size() == entry.length && boot.loadAddress == entry.flashAddress);
  }

  static constexpr dl::BoardTypeId kBoards[] = {
      dl::BOARD_MAIN,  dl::BOARD_DISPLAY, dl::BOARD_PICKER, dl::BOARD_DRIVE_SLED,
      dl::BOARD_TOWER, dl::BOARD_RACK,    dl::BOARD_WEBFOOT};
  for (const dl::BoardTypeId type : kBoards) {
    dl::LifDirectoryEntry entry;
    const bool listed = dl::FindLifEntry(directory, type, entry) == type;
    // Only the identity check looks at the mode, and only PERSONALITY_VERIFY at the personality.
    const dl::PassImage passes[] = {
        dl::CheckApplicationImage(type, {file}, {PERSONALITY_VERIFY, personality},
                                  dl::IdentityCheck::kOn),
        dl::CheckApplicationImage(type, {file}, {PERSONALITY_NEW, personality},
                                  dl::IdentityCheck::kOn),
        dl::CheckApplicationImage(type, {file}, {PERSONALITY_VERIFY, personality},
                                  dl::IdentityCheck::kOff)};
    for (const dl::PassImage& pass : passes) {
      CheckPass(pass, file);
      if (!pass.Ready()) continue;
      Require(listed && pass.image.size() == entry.length &&
              pass.loadAddress == entry.flashAddress && entry.revision.major >= 5 &&
              pass.revision == dl::FormatRevisionText(entry.revision));
    }
    // A looser check never refuses what a stricter one let through, nor hands out another image.
    for (std::size_t i = 0; i + 1 < std::size(passes); ++i) {
      Require(!passes[i].Ready() ||
              (passes[i + 1].Ready() && passes[i + 1].image.data() == passes[i].image.data() &&
               passes[i + 1].image.size() == passes[i].image.size()));
    }
  }
}

// The checks of an own image: the whole file, unless it is empty or longer than the limit.
void CheckOwnPasses(std::span<const std::uint8_t> file) {
  const bool usable = !file.empty() && file.size() <= dl::kOwnImageMaxBytes;
  const dl::PassImage boot = dl::CheckBootImage({file, true});
  CheckPass(boot, file);
  Require(boot.Ready() == usable);
  Require(!boot.Ready() || (boot.image.data() == file.data() && boot.image.size() == file.size() &&
                            boot.loadAddress == 0));
  for (const dl::BoardTypeId type : {dl::BOARD_MAIN, dl::BOARD_DRIVE_SLED}) {
    const dl::PassImage pass = dl::CheckApplicationImage(
        type, {file, true}, {PERSONALITY_KEEP, 0xF1FF}, dl::IdentityCheck::kOn);
    CheckPass(pass, file);
    Require(pass.Ready() == usable);
    Require(!pass.Ready() ||
            (pass.image.data() == file.data() && pass.image.size() == file.size() &&
             pass.image.size() <= dl::kOwnImageMaxBytes &&
             pass.loadAddress == dl::OwnApplicationLoadAddress(type)));
  }
}

// Own files of the limit's length and around it, read as a run reads them. Their bytes do not
// matter, only their length, so this is done once, when the target starts.
void CheckOwnFilesAroundTheLimit() {
  dl::fake::FakeFileSystem files;
  for (std::size_t length = dl::kOwnImageMaxBytes - 1; length <= dl::kOwnImageMaxBytes + 2;
       ++length) {
    files.files["own.img"] = std::vector<std::uint8_t>(length, 0x5A);
    std::vector<std::uint8_t> own;
    Require(files.ReadWholeFile("own.img", dl::kOwnImageMaxBytes + 1, own) == 0);
    CheckOwnPasses(own);
  }
}

// The request's file as a run reads it: from the fake file system, with the run's limit.
void CheckRequestFile(const std::uint8_t* bytes, std::size_t size) {
  dl::fake::FakeFileSystem files;
  files.files["lib.lif"].assign(bytes, bytes + size);
  std::vector<std::uint8_t> lif;
  Require(files.ReadWholeFile("lib.lif", dl::LIF_IMAGE_MAX_BYTES, lif) == 0 && lif.size() == size);
  const std::uint16_t personality =
      size >= 2 ? static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]) : 0xF1FF;
  CheckLifPasses(lif, personality);
  if (personality != 0xF1FF) CheckLifPasses(lif, 0xF1FF);

  std::vector<std::uint8_t> own;
  Require(files.ReadWholeFile("lib.lif", dl::kOwnImageMaxBytes + 1, own) == 0);
  CheckOwnPasses(own);
}

// liftool's rules on the bytes, and the listing it prints with them. A finding may name an entry
// past those the header counts (a download's search does not consult the count), but never one
// the bytes do not hold.
void CheckRules(dl::LifImage image, std::size_t listedEntries, std::size_t wholeEntries) {
  const std::vector<dl::lif::LifFinding> findings = dl::lif::CheckLifRules(image);
  for (const dl::lif::LifFinding& finding : findings) {
    Require(!finding.what.empty() && !finding.effect.empty());
    Require(!finding.entry || *finding.entry < wholeEntries);
  }
  CountingTerminal terminal;
  dl::Console console(terminal);
  dl::PrintLifContents(console, image,
                       [&findings](std::size_t index, const dl::LifDirectoryEntry&) {
                         std::string lines;
                         for (const dl::lif::LifFinding& finding : findings) {
                           if (finding.entry == index)
                             lines += dl::lif::FindingSentence(finding) + "\n";
                         }
                         return lines;
                       });
  Require(terminal.entryBlocks == listedEntries);

  // The input as an image, wherever it might load.
  for (const std::uint32_t load : {0u, 0x4000u, 0x10000u, 0x10100u, 0xFFFFFF00u}) {
    for (const dl::CodeArea area : {CODE_AREA_APPLICATION, CODE_AREA_BOOT}) {
      const dl::ImageVersion version = dl::ReadImageVersion(image, load, area);
      Require(version.reach == dl::ImageVersionReach::kRead ? version.text.size() == 9
                                                            : version.text.empty());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  CheckOwnFilesAroundTheLimit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const dl::LifImage image(bytes, size);

  dl::LifHeader header;
  const dl::LifLibraryType type = dl::DecodeLifHeader(image, header);
  Require(type == dl::LIF_LIBRARY_NONE || type == dl::LIF_LIBRARY_100 ||
          type == dl::LIF_LIBRARY_1000);
  const dl::LifCheck headerCheck = dl::CheckLifHeader(image, header);
  Require(headerCheck.status == dl::LifCheckStatus::kOk ||
          headerCheck.message.starts_with("Error: "));

  const std::span<const std::uint8_t> directory = dl::LifDirectory(image, header);
  Require(Within(image, directory));
  for (dl::BoardTypeId wanted = 0; wanted < static_cast<dl::BoardTypeId>(dl::kBoardTypeCount);
       ++wanted) {
    dl::LifDirectoryEntry entry;
    const dl::BoardTypeId found = dl::FindLifEntry(directory, wanted, entry);
    Require(found == 0 || found == wanted);
    if (found != 0) CheckEntry(image, header, entry);
  }

  // Every whole 32-byte piece as an entry, wherever it lies.
  for (std::size_t at = 0; at + dl::LIF_ENTRY_BYTES <= size; at += 8) {
    dl::LifDirectoryEntry entry;
    const dl::BoardTypeId type =
        dl::DecodeLifEntry(image.subspan(at).first<dl::LIF_ENTRY_BYTES>(), entry);
    Require(type >= 0 && type < static_cast<dl::BoardTypeId>(dl::kBoardTypeCount));
    Require(entry.name[8] == '\0' && entry.revision.major <= 15 &&
            (entry.revision.highNibble & 0x0F) == 0);
  }

  Require(dl::DecodeIdentityValues(image).size() == size / 2);

  CountingTerminal terminal;
  dl::Console console(terminal);
  dl::PrintLifContents(console, image);
  const std::size_t counted = header.directoryLength / dl::LIF_ENTRY_BYTES;
  const std::size_t whole = directory.size() / dl::LIF_ENTRY_BYTES;
  Require(terminal.entryBlocks == (counted < whole ? counted : whole));
  for (std::size_t index = 0; index < whole && index < 64; ++index) {
    const dl::LifEntrySight sight = dl::SightOfLifEntry(directory, index);
    Require(sight != dl::LifEntrySight::kPastSearch || index >= dl::LIF_SEARCH_ENTRIES);
  }
  CheckRules(image, counted < whole ? counted : whole, whole);

  CheckRequestFile(bytes, size);
  return 0;
}
