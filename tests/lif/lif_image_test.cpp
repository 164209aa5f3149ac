// Header and entry decoding and the directory search, over small LIF files built in the test.
#include "lif/lif_image.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lif_writer.h"

namespace dl::test {
namespace {

using lif::BuildLif;
using lif::Entry;
using lif::EntryDescription;
using lif::LifDescription;

// Builds a description with no entries of its own, for tests that look only at the header.
LifDescription HeaderOnly(std::string magic, std::string libraryName) {
  LifDescription description;
  description.magic = std::move(magic);
  description.libraryName = std::move(libraryName);
  return description;
}

TEST(LifHeader, LibraryTypeComesFromMagicAndAllEightNameCharacters) {
  // The type is recognised only when the magic is exactly "LIF " and the eight name bytes are
  // "K100" or "K1000" padded with spaces. NUL padding, lower case, another name or another magic
  // each give LIF_LIBRARY_NONE.
  struct Case {
    const char* what;
    LifDescription description;
    LifLibraryType type;
  };
  const Case cases[] = {
      {"K100", HeaderOnly("LIF ", "K100"), LIF_LIBRARY_100},
      {"K1000", HeaderOnly("LIF ", "K1000"), LIF_LIBRARY_1000},
      {"K100 then NULs", HeaderOnly("LIF ", std::string("K100\0\0\0\0", 8)), LIF_LIBRARY_NONE},
      {"lower case", HeaderOnly("LIF ", "k100"), LIF_LIBRARY_NONE},
      {"other library", HeaderOnly("LIF ", "K10"), LIF_LIBRARY_NONE},
      {"K1000 then a NUL", HeaderOnly("LIF ", std::string("K1000\0  ", 8)), LIF_LIBRARY_NONE},
      {"digit for the space", HeaderOnly("LIF1", "K100"), LIF_LIBRARY_NONE},
      {"digit, K1000", HeaderOnly("LIF1", "K1000"), LIF_LIBRARY_NONE},
      {"lower-case magic", HeaderOnly("lif ", "K100"), LIF_LIBRARY_NONE},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> bytes = BuildLif(c.description);
    LifHeader header;
    EXPECT_EQ(DecodeLifHeader(bytes, header), c.type) << c.what;
  }
}

TEST(LifHeader, FieldsAreBigEndianAndTextStopsAtTheFirstNul) {
  // The literal is split so that the NUL and the following "00" stay separate characters. Written
  // together, "\000" would be a single octal escape.
  LifDescription description = HeaderOnly("LIF1", std::string("K1\0"
                                                              "00   ",
                                                              8));
  description.version = 0x01020304;
  description.directoryLength = 0x16F;  // 11 entries and 15 bytes over
  description.fileDataOffset = 0xA1B2C3D4;
  description.fileDataLength = 0x00000100;
  const std::vector<std::uint8_t> bytes = BuildLif(description);
  // Bytes 16 to 19 hold the directory offset 0x20 in big-endian order, after the version at 4..7
  // and the eight name bytes at 8..15.
  ASSERT_EQ(bytes[16], 0x00);
  ASSERT_EQ(bytes[19], 0x20);

  LifHeader header;
  header.version = 99;  // cleared before it is filled
  EXPECT_EQ(DecodeLifHeader(bytes, header), LIF_LIBRARY_NONE);
  EXPECT_STREQ(header.magic.data(), "LIF1");  // filled whatever the result
  EXPECT_EQ(header.version, 0x01020304u);
  EXPECT_STREQ(header.libraryName.data(), "K1");
  // The name bytes after the first NUL read as zero, not as the "00   " stored in the file.
  for (std::size_t i = 2; i < header.libraryName.size(); ++i)
    EXPECT_EQ(header.libraryName[i], '\0');
  // No offset was set, so the builder writes 32, right after the header.
  EXPECT_EQ(header.directoryOffset, 32u);
  // 0x16F / 32 = 11, with 15 bytes left over.
  EXPECT_EQ(header.directoryLength / LIF_ENTRY_BYTES, 11u);
  EXPECT_EQ(header.fileDataOffset, 0xA1B2C3D4u);
  EXPECT_EQ(header.fileDataLength, 0x100u);
}

TEST(LifHeader, ShortFilesDecodeWhatIsThereAndZerosForTheRest) {
  std::vector<std::uint8_t> bytes = BuildLif(HeaderOnly("LIF ", "K100"));
  bytes.resize(18);  // cut inside the directory offset
  LifHeader header;
  // The magic and the name lie in the first 16 bytes, so the library type still comes out as K100.
  EXPECT_EQ(DecodeLifHeader(bytes, header), LIF_LIBRARY_100);
  EXPECT_EQ(header.directoryOffset, 0u);  // 00 00 of 00 00 00 20 were read

  LifHeader empty;
  // An empty input decodes to no library type, with every field zero.
  EXPECT_EQ(DecodeLifHeader({}, empty), LIF_LIBRARY_NONE);
  EXPECT_STREQ(empty.magic.data(), "");
  EXPECT_EQ(empty.directoryLength, 0u);
}

TEST(LifEntry, DecodesEveryField) {
  // Each entry is 32 bytes: an eight-byte name followed by six big-endian 32-bit fields.
  const std::uint8_t bytes[LIF_ENTRY_BYTES] = {
      'm',  'a',  'i',  'n',  ' ', ' ', ' ', ' ',  // name
      0x00, 0x00, 0x01, 0x00,                      // offset
      0x00, 0x01, 0x02, 0x03,                      // length
      0x00, 0x01, 0x00, 0x00,                      // flash address
      0xDE, 0xAD, 0xBE, 0xEF,                      // checksum
      0x15, 0x03, 0x00, 0x0C,                      // revision
      0x07, 0xD3, 0x05, 0x0E,                      // date
  };
  LifDirectoryEntry entry;
  EXPECT_EQ(DecodeLifEntry(bytes, entry), BOARD_MAIN);
  EXPECT_STREQ(entry.name.data(), "main    ");
  EXPECT_EQ(entry.offset, 0x100u);
  EXPECT_EQ(entry.length, 0x10203u);
  EXPECT_EQ(entry.flashAddress, 0x10000u);
  EXPECT_EQ(entry.checksum, 0xDEADBEEFu);
  // The first revision byte 0x15 splits into major 5, from its low four bits, and highNibble 0x10.
  // Minor is the next byte, and build is the last two bytes, 0x000C.
  EXPECT_EQ(entry.revision.major, 5);
  EXPECT_EQ(entry.revision.minor, 3);
  EXPECT_EQ(entry.revision.build, 12);
  EXPECT_EQ(entry.revision.highNibble, 16);  // kept in place, not shifted down
  // 0x07D3 is 2003, followed by month 0x05 and day 0x0E = 14.
  EXPECT_EQ(entry.date.year, 2003);
  EXPECT_EQ(entry.date.month, 5);
  EXPECT_EQ(entry.date.day, 14);
  EXPECT_EQ(FormatRevisionText(entry.revision), "5.03.0012");
}

TEST(LifEntry, NameIsCopiedUpToItsFirstNul) {
  // The other 24 bytes are zero-initialised. A "main" padded with NULs is not a known board name,
  // so the decode returns BOARD_NONE.
  std::uint8_t bytes[LIF_ENTRY_BYTES] = {'m', 'a', 'i', 'n', 0, 'x', 'y', 'z'};
  LifDirectoryEntry entry;
  entry.checksum = 7;  // cleared before it is filled
  EXPECT_EQ(DecodeLifEntry(bytes, entry), BOARD_NONE);
  // name holds nine characters, the eight name bytes plus a terminator, all zero after "main".
  EXPECT_EQ(std::string(entry.name.data(), entry.name.size()), std::string("main\0\0\0\0\0", 9));
  EXPECT_EQ(entry.checksum, 0u);
  // Byte 24 is the first revision byte. 0xF0 gives major 0 and highNibble 240.
  bytes[24] = 0xF0;  // high nibble only
  EXPECT_EQ(DecodeLifEntry(bytes, entry), BOARD_NONE);
  EXPECT_EQ(entry.revision.major, 0);
  EXPECT_EQ(entry.revision.highNibble, 240);
}

TEST(LifRevisionText, IsMajorDotTwoDigitMinorDotFourDigitBuild) {
  // Minor is padded to two digits and build to four. Wider values print in full, and highNibble
  // never appears.
  EXPECT_EQ(FormatRevisionText({5, 3, 12, 0}), "5.03.0012");
  EXPECT_EQ(FormatRevisionText({6, 10, 345, 0}), "6.10.0345");
  EXPECT_EQ(FormatRevisionText({15, 255, 65535, 240}), "15.255.65535");
  EXPECT_EQ(FormatRevisionText({0, 0, 0, 16}), "0.00.0000");
}

// An entry of `name` whose flash address tells where it stood in the directory.
EntryDescription Named(std::string name, std::uint32_t position) {
  EntryDescription entry;
  entry.name = std::move(name);
  entry.flashAddress = position;
  return entry;
}

// Each entry's flash address is its index, so a search result shows which position it came from.
// With appendEod false, the names are the whole directory.
LifDescription Directory(std::vector<std::string> names, bool appendEod) {
  LifDescription description;
  for (std::size_t i = 0; i < names.size(); ++i)
    description.entries.push_back(Named(names[i], static_cast<std::uint32_t>(i)));
  description.appendEod = appendEod;
  return description;
}

// Returns count "comment" names followed by last, count + 1 names in all.
std::vector<std::string> Fillers(std::size_t count, const std::string& last) {
  std::vector<std::string> names(count, "comment");
  names.push_back(last);
  return names;
}

struct SearchCase {
  const char* what;
  std::vector<std::uint8_t> file;
  BoardTypeId wanted;
  // 0 means the search found nothing.
  BoardTypeId result;
  std::uint32_t position;  // of the entry found
};

std::vector<SearchCase> SearchCases() {
  std::vector<SearchCase> cases;
  const LifDescription mbed = Directory({"main", "boot", "EOD", "display"}, false);
  // Display stands after the EOD, so a search for it ends at the EOD and returns 0.
  cases.push_back({"stops at EOD", BuildLif(mbed), BOARD_DISPLAY, 0, 0});
  cases.push_back({"second entry", BuildLif(mbed), BOARD_BOOT, BOARD_BOOT, 1});
  cases.push_back({"EOD itself is found", BuildLif(mbed), BOARD_EOD, BOARD_EOD, 2});
  // The search returns the first match, at index 1, not the later duplicate.
  cases.push_back({"first of two", BuildLif(Directory({"picker", "main", "main"}, true)),
                   BOARD_MAIN, BOARD_MAIN, 1});
  // Eleven fillers put picker at index 11, the twelfth and last entry a search examines. The next
  // case adds one more filler and puts it out of reach.
  cases.push_back({"twelfth entry", BuildLif(Directory(Fillers(11, "picker"), false)), BOARD_PICKER,
                   BOARD_PICKER, 11});
  cases.push_back(
      {"thirteenth entry", BuildLif(Directory(Fillers(12, "picker"), false)), BOARD_PICKER, 0, 0});
  cases.push_back({"main with NULs",
                   BuildLif(Directory({std::string("main\0\0\0\0", 8), "boot"}, true)), BOARD_MAIN,
                   0, 0});
  // Unknown names such as "mainx", "Main" and the empty name are skipped, and the search goes on
  // to index 3.
  cases.push_back({"unknown names are passed over",
                   BuildLif(Directory({"mainx", "Main", "", "main"}, true)), BOARD_MAIN, BOARD_MAIN,
                   3});

  LifDescription k1000 = Directory({"boot", "identity", "main"}, true);
  k1000.libraryName = "K1000";
  cases.push_back({"K1000 file", BuildLif(k1000), BOARD_IDENTITY, BOARD_IDENTITY, 1});

  // The search never consults the directory length.
  LifDescription lengthZero = Directory({"boot", "main"}, true);
  lengthZero.directoryLength = 0;
  // Length 0 still finds main at index 1, since the search runs over the bytes, not the claimed
  // length.
  cases.push_back({"directory length 0", BuildLif(lengthZero), BOARD_MAIN, BOARD_MAIN, 1});
  LifDescription lengthOdd = Directory({"boot", "main"}, true);
  lengthOdd.directoryLength = 0x2F;  // one entry and 15 bytes
  cases.push_back(
      {"directory length not a multiple of 32", BuildLif(lengthOdd), BOARD_MAIN, BOARD_MAIN, 1});

  // A directory at the very end of the file without an EOD entry: the search ends with the bytes.
  LifDescription atEnd = Directory({"boot", "display", "tower"}, false);
  atEnd.directoryGap = 1000;
  // A search for a board that is not present ends at the last byte, with no EOD to stop it.
  cases.push_back({"directory at the end of the file", BuildLif(atEnd), BOARD_PICKER, 0, 0});
  cases.push_back(
      {"last entry at the end of the file", BuildLif(atEnd), BOARD_TOWER, BOARD_TOWER, 2});
  std::vector<std::uint8_t> cut = BuildLif(atEnd);
  // Dropping one byte leaves the last entry incomplete, so it is not decoded and the search fails.
  cut.pop_back();
  cases.push_back({"entry cut by the end of the file", cut, BOARD_TOWER, 0, 0});

  LifDescription pastEnd = Directory({"main"}, true);
  pastEnd.directoryOffset = 0x10000;
  cases.push_back({"directory offset past the end", BuildLif(pastEnd), BOARD_MAIN, 0, 0});
  LifDescription huge = Directory({"main"}, true);
  // An offset of 0xFFFFFFFF yields no directory bytes rather than wrapping around to the start of
  // the file.
  huge.directoryOffset = 0xFFFFFFFF;
  cases.push_back({"directory offset 0xFFFFFFFF", BuildLif(huge), BOARD_MAIN, 0, 0});
  return cases;
}

TEST(LifSearch, StopsAtFirstMatchAtEodAfterTwelveEntriesAndAtTheEndOfTheBytes) {
  for (const SearchCase& c : SearchCases()) {
    SCOPED_TRACE(c.what);
    LifHeader header;
    DecodeLifHeader(c.file, header);
    LifDirectoryEntry entry;
    EXPECT_EQ(FindLifEntry(LifDirectory(c.file, header), c.wanted, entry), c.result);
    // Checked only on success. The found entry's name must also equal GetBoardName for the wanted
    // board.
    if (c.result != 0) {
      EXPECT_EQ(entry.flashAddress, c.position);
      EXPECT_STREQ(entry.name.data(), std::string(GetBoardName(c.wanted)).c_str());
    }
    // The same search, by position.
    const std::optional<std::size_t> index =
        FindLifEntryIndex(LifDirectory(c.file, header), c.wanted);
    EXPECT_EQ(index.has_value(), c.result != 0);
    // When nothing is found, value_or returns c.position and the comparison holds. When something
    // is found, the index must equal the entry's position.
    EXPECT_EQ(index.value_or(c.position), c.position);
  }
}

// Whether a download ever reads an entry, for each entry of a directory.
TEST(LifSearch, TellsOfEachEntryWhetherADownloadReadsItAndWhyNot) {
  using S = LifEntrySight;
  // The cases show kSeen for the first of a kind within the first twelve, and kNotSought for
  // comment, EOD, unknown names and indices past the directory. kBehindFirst marks a later entry
  // of a kind already seen, kAfterEnd an entry after an EOD, and kPastSearch an entry beyond the
  // twelfth.
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<S> sights;
  } cases[] = {
      {"the usual directory",
       {"boot", "main", "display", "picker", "drivsled", "identity", "comment", "EOD"},
       {S::kSeen, S::kSeen, S::kSeen, S::kSeen, S::kSeen, S::kSeen, S::kNotSought, S::kNotSought}},
      {"a second of a kind",
       {"main", "identity", "main", "identity"},
       {S::kSeen, S::kSeen, S::kBehindFirst, S::kBehindFirst}},
      {"after the end",
       {"main", "EOD", "display", "comment", "main", "EOD"},
       {S::kSeen, S::kNotSought, S::kAfterEnd, S::kNotSought, S::kBehindFirst, S::kNotSought}},
      {"names of no kind", {"mainx", "Main", ""}, {S::kNotSought, S::kNotSought, S::kNotSought}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // appendEod is false, so the names are exactly the directory. In "after the end", main at
    // index 4 reports kBehindFirst rather than kAfterEnd.
    const std::vector<std::uint8_t> file = BuildLif(Directory(c.names, false));
    LifHeader header;
    DecodeLifHeader(file, header);
    const std::span<const std::uint8_t> directory = LifDirectory(file, header);
    for (std::size_t i = 0; i < c.sights.size(); ++i)
      EXPECT_EQ(SightOfLifEntry(directory, i), c.sights[i]) << i;
    EXPECT_EQ(SightOfLifEntry(directory, c.names.size()), S::kNotSought);  // no entry there
  }

  // Past the twelfth: the thirteenth and what follows, also after an end-of-directory entry that
  // a search reaches first.
  std::vector<std::string> names = Fillers(11, "tower");
  // Eleven fillers, then tower at index 11, main at 12 and a second tower at 13.
  names.insert(names.end(), {"main", "tower"});
  std::vector<std::uint8_t> file = BuildLif(Directory(names, false));
  LifHeader header;
  DecodeLifHeader(file, header);
  EXPECT_EQ(SightOfLifEntry(LifDirectory(file, header), 11), S::kSeen);
  EXPECT_EQ(SightOfLifEntry(LifDirectory(file, header), 12), S::kPastSearch);
  // The tower at 13 reports behind the first tower at 11 rather than past the search.
  EXPECT_EQ(SightOfLifEntry(LifDirectory(file, header), 13), S::kBehindFirst);
  // An EOD at index 3 ends any search there. Indices 11 and 12 then both report kAfterEnd, which
  // takes precedence over being past the twelfth.
  names[3] = "EOD";
  file = BuildLif(Directory(names, false));
  DecodeLifHeader(file, header);
  EXPECT_EQ(SightOfLifEntry(LifDirectory(file, header), 11), S::kAfterEnd);
  EXPECT_EQ(SightOfLifEntry(LifDirectory(file, header), 12), S::kAfterEnd);
}

TEST(LifSearch, ReadsOnlyTheBytesItIsGiven) {
  // Twelve whole entries, none of them wanted: a search over eleven and a half of them must stop
  // at the cut (the sanitizer build would report a read past it).
  const std::vector<std::uint8_t> file = BuildLif(Directory(Fillers(11, "comment"), false));
  LifHeader header;
  DecodeLifHeader(file, header);
  const std::span<const std::uint8_t> directory = LifDirectory(file, header);
  // Twelve entries of 32 bytes each, with no EOD appended.
  ASSERT_EQ(directory.size(), 12 * LIF_ENTRY_BYTES);
  // Copying into its own vector puts the end of the allocation at the cut, 16 bytes into the
  // twelfth entry.
  const std::vector<std::uint8_t> copy(directory.begin(), directory.end() - 16);
  LifDirectoryEntry entry;
  EXPECT_EQ(FindLifEntry(copy, BOARD_MAIN, entry), 0);
  // An empty directory finds nothing.
  EXPECT_EQ(FindLifEntry({}, BOARD_MAIN, entry), 0);
}

}  // namespace
}  // namespace dl::test
