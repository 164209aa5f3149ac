/*
 * Prints a LIF file's header and directory for the operator, decoding whatever bytes were read and
 * never refusing the file. The header is decoded once to choose the library line, and then every
 * header field is shown. Directory entries are listed up to the smaller of the header's count and
 * what the read bytes hold, each optionally followed by remarks from the caller. Last, the main
 * board is searched for as a download searches and is shown again.
 */
#include "lif/lif_contents.h"

#include <algorithm>
#include <cstdint>

#include "console/visible_text.h"

namespace dl {

namespace {

// The names in a LIF file are the file's text: their control characters are shown, not obeyed.
void PrintEntryBlock(Console& console, const LifDirectoryEntry& entry) {
  console.Printf("Board:          (%s)\n", VisibleText(entry.name.data()).c_str());
  console.Printf("Offset:         0x%08lx\n", static_cast<unsigned long>(entry.offset));
  console.Printf("Length:         0x%08lx - %lu\n", static_cast<unsigned long>(entry.length),
                 static_cast<unsigned long>(entry.length));
  console.Printf("Flash Addr:     0x%08lx\n", static_cast<unsigned long>(entry.flashAddress));
  console.Printf("Checksum:       0x%08lx\n", static_cast<unsigned long>(entry.checksum));
  console.Printf("Revision:       %u.%u.%u - %u\n", unsigned{entry.revision.major},
                 unsigned{entry.revision.minor}, unsigned{entry.revision.build},
                 unsigned{entry.revision.highNibble});
  console.Printf("Date:           %u/%u/%u\n", unsigned{entry.date.month}, unsigned{entry.date.day},
                 unsigned{entry.date.year});
}

}  // namespace

void PrintLifContents(Console& console, LifImage image) {
  // An empty remarks function, which the loop tests before calling it.
  PrintLifContents(console, image, {});
}

void PrintLifContents(Console& console, LifImage image, const LifEntryRemarks& remarks) {
  LifHeader header;
  // The header is filled even when the type is LIF_LIBRARY_NONE, so the fields below are always
  // printed.
  switch (DecodeLifHeader(image, header)) {
    case LIF_LIBRARY_100:
      console.Printf("LIF is for a Korval 100\n");
      break;
    case LIF_LIBRARY_1000:
      console.Printf("LIF is for a Korval 1000\n");
      break;
    default:
      // No line end: the Magic line follows on the same line.
      console.Printf("Invalid LIF or unknown library type");
      break;
  }

  // A trailing partial entry is not counted: a directory length of 100 gives 3 entries.
  const std::uint32_t entries = header.directoryLength / LIF_ENTRY_BYTES;
  console.Printf("Magic:          (%s)\n", VisibleText(header.magic.data()).c_str());
  console.Printf("Version:        0x%08lx\n", static_cast<unsigned long>(header.version));
  console.Printf("Library Name:   %s\n", VisibleText(header.libraryName.data()).c_str());
  // Lengths are unsigned in the file, so they are shown unsigned.
  console.Printf(
      "Directory:      0x%08lx - %lu (%lu)\n", static_cast<unsigned long>(header.directoryOffset),
      static_cast<unsigned long>(header.directoryLength), static_cast<unsigned long>(entries));
  console.Printf("Filedata:       0x%08lx - %lu\n",
                 static_cast<unsigned long>(header.fileDataOffset),
                 static_cast<unsigned long>(header.fileDataLength));
  // Printed after the fields, which were decoded as if the missing bytes were zero.
  if (image.size() < LIF_HEADER_BYTES) {
    console.Printf("Header runs past the end of the file: %zu of %zu bytes read.\n", image.size(),
                   LIF_HEADER_BYTES);
  }

  // Every entry the header counts, whatever its kind, as far as the bytes read hold it.
  const std::span<const std::uint8_t> directory = LifDirectory(image, header);
  // With 5 entries counted but only 100 directory bytes read, 3 entries are listed and the line
  // after the loop reports the shortfall.
  const std::size_t listed = std::min<std::size_t>(entries, directory.size() / LIF_ENTRY_BYTES);
  for (std::size_t index = 0; index < listed; ++index) {
    console.Printf("-----\n");
    LifDirectoryEntry entry;
    DecodeLifEntry(directory.subspan(index * LIF_ENTRY_BYTES).first<LIF_ENTRY_BYTES>(), entry);
    PrintEntryBlock(console, entry);
    if (remarks) console.Print(remarks(index, entry));
  }
  if (listed < entries) {
    console.Printf(
        "Directory runs past the end of the file: %zu of %lu entries lie within its %zu bytes.\n",
        listed, static_cast<unsigned long>(entries), image.size());
  }

  LifDirectoryEntry mainEntry;
  // This search follows the twelve-entry and EOD limits, not the header's count. It can therefore
  // find a main entry that the listing stopped short of, or miss one that the listing showed.
  if (FindLifEntry(directory, BOARD_MAIN, mainEntry) == BOARD_MAIN) {
    console.Printf("=====\n");
    console.Printf("Found main\n");
    PrintEntryBlock(console, mainEntry);
  }
}

}  // namespace dl
