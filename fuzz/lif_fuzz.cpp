// Arbitrary bytes as a LIF file: header and entry decoding, the directory search, entry data,
// identity records and the listing must read nothing outside the bytes and keep their promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "lif/lif_contents.h"
#include "lif/lif_data.h"
#include "lif/lif_image.h"

namespace {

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

bool Within(dl::LifImage image, std::span<const std::uint8_t> part) {
  return part.empty() ||
         (part.data() >= image.data() && part.data() + part.size() <= image.data() + image.size());
}

void CheckEntry(dl::LifImage image, const dl::LifHeader& header,
                const dl::LifDirectoryEntry& entry) {
  std::span<const std::uint8_t> data;
  const dl::LifCheck check = dl::GetEntryData(image, header, entry, data);
  if (check.status == dl::LIF_CHECK_OK) {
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
  Require(identity.status == dl::LIF_CHECK_OK ? values.size() == entry.length / 2 : values.empty());

  const std::string revision = dl::FormatRevisionText(entry.revision);
  Require(revision.size() >= 9 && revision.size() <= 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const dl::LifImage image(bytes, size);

  dl::LifHeader header;
  const dl::LifLibraryType type = dl::DecodeLifHeader(image, header);
  Require(type == dl::LIF_LIBRARY_NONE || type == dl::LIF_LIBRARY_100 ||
          type == dl::LIF_LIBRARY_1000);
  const dl::LifCheck headerCheck = dl::CheckLifHeader(image, header);
  Require(headerCheck.status == dl::LIF_CHECK_OK || headerCheck.message.starts_with("Error: "));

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
  return 0;
}
