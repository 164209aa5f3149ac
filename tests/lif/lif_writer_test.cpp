// The writer and the manifest that tests, tools and people build LIF files with.
#include "lif_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lif/lif_data.h"
#include "lif/lif_image.h"
#include "manifest.h"

namespace dl::test {
namespace {

using lif::BuildLif;
using lif::Entry;
using lif::EntryDescription;
using lif::LifDescription;

// Every entry of the directory the header describes, decoded.
std::vector<LifDirectoryEntry> DirectoryOf(std::span<const std::uint8_t> file, LifHeader& header) {
  // The result of decoding is dropped here because only the filled header is needed. The test that
  // calls this decodes again when it wants to check that result.
  DecodeLifHeader(file, header);
  std::vector<LifDirectoryEntry> entries;
  const std::span<const std::uint8_t> directory = LifDirectory(file, header);
  // The loop steps through the directory in whole entries and stops before any tail shorter than
  // an entry. Reading is bounded by the header's directoryLength, not by the file. With 4 entries
  // that length is 128, so entries are decoded at 0, 32, 64 and 96.
  for (std::size_t at = 0; at + LIF_ENTRY_BYTES <= header.directoryLength; at += LIF_ENTRY_BYTES) {
    entries.emplace_back();
    DecodeLifEntry(directory.subspan(at).first<LIF_ENTRY_BYTES>(), entries.back());
  }
  return entries;
}

TEST(LifWriter, LaysOutHeaderDirectoryAndDataThatDecodeBack) {
  LifDescription description;
  description.version = 7;
  // Entry builds the description of one entry from a board kind and its data bytes. The fields set
  // below override its defaults for this one entry.
  EntryDescription main = Entry(BOARD_MAIN, {9, 8, 7});
  main.flashAddress = 0x10000;
  // Every revision field sits at the top of the range that the checks in
  // TellsWhatCannotBeWrittenAsGiven accept. They must come back unchanged from the written file.
  main.revision = {15, 255, 65535, 240};
  // These are extreme date values that must also survive encoding and decoding unchanged.
  main.date = {65535, 255, 255};
  // There are three entries in directory order, holding 2, 3 and 2 bytes of data.
  description.entries = {Entry(BOARD_BOOT, {1, 2}), main, Entry(BOARD_IDENTITY, {0xF1, 0xFF})};

  const std::vector<std::uint8_t> file = BuildLif(description);
  // An empty message from the check means the description can be written exactly as given.
  EXPECT_EQ(lif::CheckLifDescription(description), "");
  LifHeader header;
  const std::vector<LifDirectoryEntry> entries = DirectoryOf(file, header);
  // The header is decoded a second time only to compare the value that decoding returns.
  EXPECT_EQ(DecodeLifHeader(file, header), LIF_LIBRARY_100);
  EXPECT_EQ(CheckLifHeader(file, header).status, LifCheckStatus::kOk);
  EXPECT_EQ(header.version, 7u);
  // The directory follows the 32-byte header directly, because no gap is asked for.
  EXPECT_EQ(header.directoryOffset, 32u);
  // The directory holds the three given entries plus an end-of-directory entry. appendEod is left
  // at its default, so that entry is added: 4 entries of 32 bytes each, giving 32 + 128 = 160.
  EXPECT_EQ(header.fileDataOffset, 32u + 4 * 32);
  // The data length is the sum of all entry data: 2 + 3 + 2 = 7.
  EXPECT_EQ(header.fileDataLength, 7u);
  // The file is exactly header, directory and data, with nothing after them: 32 + 128 + 7 = 167
  // bytes.
  EXPECT_EQ(file.size(), 32u + 4 * 32 + 7);
  ASSERT_EQ(entries.size(), 4u);
  // The added entry's name is padded with spaces to 8 characters.
  EXPECT_STREQ(entries[3].name.data(), "EOD     ");

  for (std::size_t i = 0; i < description.entries.size(); ++i) {
    SCOPED_TRACE(i);
    const EntryDescription& want = description.entries[i];
    const LifDirectoryEntry& got = entries[i];
    EXPECT_EQ(std::string(got.name.data()), want.name);
    std::span<const std::uint8_t> data;
    // The entry's data is fetched through its stored offset and length. This proves that the
    // writer placed each entry's bytes where its directory entry says they are.
    ASSERT_EQ(GetEntryData(file, header, got, data).status, LifCheckStatus::kOk);
    EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), want.data);
    // The checksum written is the byte sum of the entry's data. For the main entry that is 9 + 8 +
    // 7 = 24.
    EXPECT_EQ(got.checksum, lif::SumOfBytes(want.data));
    EXPECT_EQ(got.flashAddress, want.flashAddress);
    EXPECT_EQ(got.revision.major, want.revision.major);
    EXPECT_EQ(got.revision.minor, want.revision.minor);
    EXPECT_EQ(got.revision.build, want.revision.build);
    EXPECT_EQ(got.revision.highNibble, want.revision.highNibble);
    EXPECT_EQ(got.date.year, want.date.year);
    EXPECT_EQ(got.date.month, want.date.month);
    EXPECT_EQ(got.date.day, want.date.day);
  }
}

TEST(LifWriter, WritesTheOddFieldsTestsAskFor) {
  LifDescription description;
  // Every value from here on is stored as given, not computed. The writer must keep even values
  // that no correct file would hold.
  description.magic = "XY";
  // The library name is 3 bytes including an embedded NUL. It is written byte for byte and then
  // padded.
  description.libraryName = std::string("K1\0", 3);
  // The gap puts 16 bytes between the header and the directory, so the directory starts at 32 + 16
  // = 48.
  description.directoryGap = 16;
  // This directory length is stored as given even though the directory holds a single 32-byte
  // entry.
  description.directoryLength = 0x1234;
  description.fileDataOffset = 1;
  description.fileDataLength = 2;
  EntryDescription odd = Entry(BOARD_MAIN, {5, 5});
  // The embedded NUL survives into the stored 8-byte name, which reads "ma\0n" followed by four
  // spaces.
  odd.name = std::string("ma\0n", 4);
  // This offset is stored even though it points far past the end of the 82-byte file.
  odd.offset = 0xFFFFFFFF;
  odd.length = 0x10;
  // A checksum of 0 replaces the byte sum of 10 that would otherwise be written.
  odd.checksum = 0;
  description.entries = {odd};
  // With no end-of-directory entry appended, the directory holds only the one entry.
  description.appendEod = false;

  const std::vector<std::uint8_t> file = BuildLif(description);
  // The file is 32 bytes of header, a 16-byte gap, one 32-byte entry and 2 data bytes, 82 in all.
  // The given directory and data lengths play no part in the layout.
  ASSERT_EQ(file.size(), 32u + 16 + 32 + 2);
  // The magic is padded with spaces to 4 bytes. Four zero bytes follow it, and then the library
  // name padded to 8.
  EXPECT_EQ(std::string(file.begin(), file.begin() + 16), std::string("XY  \0\0\0\0K1\0     ", 16));
  LifHeader header;
  DecodeLifHeader(file, header);
  EXPECT_EQ(header.directoryOffset, 48u);
  EXPECT_EQ(header.directoryLength, 0x1234u);
  EXPECT_EQ(header.fileDataOffset, 1u);
  EXPECT_EQ(header.fileDataLength, 2u);
  LifDirectoryEntry entry;
  // This entry is decoded straight from offset 48, not through the header. The stored
  // directoryLength of 0x1234 would describe far more entries than the file holds.
  DecodeLifEntry(std::span(file).subspan(48).first<LIF_ENTRY_BYTES>(), entry);
  EXPECT_EQ(std::string(file.begin() + 48, file.begin() + 56), std::string("ma\0n    ", 8));
  EXPECT_EQ(entry.offset, 0xFFFFFFFFu);
  EXPECT_EQ(entry.length, 0x10u);
  EXPECT_EQ(entry.checksum, 0u);
}

TEST(LifWriter, TellsWhatCannotBeWrittenAsGiven) {
  // Each case names what it breaks, a change to a valid description, and the exact message the
  // check must return for it.
  struct Case {
    const char* what;
    void (*change)(LifDescription&);
    const char* message;
  };
  const Case cases[] = {
      {"magic", [](LifDescription& s) { s.magic = "LIF  "; },
       "magic (LIF  ) is longer than 4 bytes"},
      {"library", [](LifDescription& s) { s.libraryName = "K1000000X"; },
       "library name (K1000000X) is longer than 8 characters"},
      {"name", [](LifDescription& s) { s.entries[0].name = "mainboard"; },
       "entry name (mainboard) is longer than 8 characters"},
      {"major", [](LifDescription& s) { s.entries[0].revision.major = 16; },
       "entry (main    ): major revision 16 is above 15"},
      {"high nibble", [](LifDescription& s) { s.entries[0].revision.highNibble = 17; },
       "entry (main    ): high nibble 17 is not one of 0, 16, 32 ... 240"},
      {"4 GiB", [](LifDescription& s) { s.directoryGap = 0xFFFFFFFF; },
       "the file would reach 4 GiB, past what its offsets can address"},
  };
  for (const Case& c : cases) {
    LifDescription description;
    // The starting description has one main entry with no data, which the check accepts.
    description.entries = {Entry(BOARD_MAIN)};
    // The description is confirmed valid before each change, so any message afterwards can only
    // come from that change.
    EXPECT_EQ(lif::CheckLifDescription(description), "") << c.what;
    c.change(description);
    // Messages quote the offending value, and entry messages name the entry by its space-padded
    // name. The 4 GiB case adds 0xFFFFFFFF bytes of gap to the 32-byte header, which is more than
    // a 32-bit offset can reach.
    EXPECT_EQ(lif::CheckLifDescription(description), c.message) << c.what;
  }
}

// Image files for the manifest, in memory.
struct Files {
  // This maps each path to the bytes a read of it returns. A path that is missing from the map
  // fails as though the file does not exist.
  std::map<std::string, std::vector<std::uint8_t>> files;
  // Every path asked for is recorded in order, including the ones that are not found. Tests use
  // this to see which files a manifest made the parser read.
  std::vector<std::string> asked;

  // The reader captures this. A Files object must therefore outlive every call to the reader. A
  // temporary such as Files().Reader(), passed straight to ParseManifest, lives until that call
  // returns.
  lif::FileReader Reader() {
    return [this](const std::string& path, std::vector<std::uint8_t>& bytes, std::string& why) {
      asked.push_back(path);
      const auto found = files.find(path);
      if (found == files.end()) {
        // This is the system text that the expected error messages quote after the file name.
        why = "No such file or directory";
        return false;
      }
      bytes = found->second;
      return true;
    };
  }
};

TEST(LifManifest, EveryStatementAndKeyReachesTheDescription) {
  Files files;
  files.files["boot.bin"] = {1, 2, 3};
  files.files["my main.bin"] = {4, 5};
  // The manifest exercises comments, trailing comments, CRLF line ends, blank lines, leading
  // spaces, and a quoted file name containing a space. It also has an upper-case entry kind, a
  // values list in hex and decimal, and an entry placed after EOD.
  const std::string manifest =
      "# a LIF for the tests\n"
      "library K1000   # trailing comment\n"
      "version 0x00010200\r\n"
      "\n"
      "  entry boot file=boot.bin flash=0 revision=5.3.12 date=2003-05-14\n"
      "entry MAIN file=\"my main.bin\" flash=0x10000 revision=15.255.65535 high=240 "
      "date=65535-12-31 checksum=0xDEADBEEF\n"
      "entry identity values=0xF1FF,61695,0x0\n"
      "entry EOD offset=0x100 length=4\n"
      "entry drivsled\n"
      "directory-offset 64\n"
      "directory-length 0x40\n"
      "filedata-offset 1\n"
      "filedata-length 0xFFFFFFFF\n";
  LifDescription description;
  std::string error;
  // ParseManifest returns 0 when it succeeds. When it fails, it fills error.
  ASSERT_EQ(lif::ParseManifest(manifest, files.Reader(), description, error), 0) << error;
  // Only entries with file= cause a read, one read for each, in manifest order.
  EXPECT_EQ(files.asked, (std::vector<std::string>{"boot.bin", "my main.bin"}));
  EXPECT_EQ(description.libraryName, "K1000");
  EXPECT_EQ(description.version, 0x00010200u);
  EXPECT_EQ(description.directoryOffset, 64u);
  EXPECT_EQ(description.directoryLength, 0x40u);
  EXPECT_EQ(description.fileDataOffset, 1u);
  EXPECT_EQ(description.fileDataLength, 0xFFFFFFFFu);
  // The manifest ends its own directory here, so the parser must not ask for another
  // end-of-directory entry.
  EXPECT_FALSE(description.appendEod);  // the manifest ends its directory itself
  // Five statements in the manifest are entries: boot, main, identity, EOD and drivsled.
  ASSERT_EQ(description.entries.size(), 5u);

  const EntryDescription& boot = description.entries[0];
  // Names are padded with spaces to 8 characters.
  EXPECT_EQ(boot.name, "boot    ");
  EXPECT_EQ(boot.data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(boot.revision.major, 5);
  EXPECT_EQ(boot.revision.minor, 3);
  EXPECT_EQ(boot.revision.build, 12);
  EXPECT_EQ(boot.date.year, 2003);
  EXPECT_EQ(boot.date.month, 5);
  EXPECT_EQ(boot.date.day, 14);
  // No checksum= was given, so the description leaves it unset.
  EXPECT_FALSE(boot.checksum.has_value());

  const EntryDescription& main = description.entries[1];
  // The kind was written MAIN in the manifest and is stored in lower case.
  EXPECT_EQ(main.name, "main    ");
  EXPECT_EQ(main.data, (std::vector<std::uint8_t>{4, 5}));
  EXPECT_EQ(main.flashAddress, 0x10000u);
  EXPECT_EQ(main.revision.major, 15);
  EXPECT_EQ(main.revision.minor, 255);
  EXPECT_EQ(main.revision.build, 65535);
  EXPECT_EQ(main.revision.highNibble, 240);
  EXPECT_EQ(main.date.year, 65535);
  EXPECT_EQ(main.checksum, 0xDEADBEEFu);

  EXPECT_EQ(description.entries[2].name, "identity");
  // Each value becomes two bytes, with the high byte first. 0xF1FF gives F1 FF, 61695 (0xF0FF)
  // gives F0 FF, and 0x0 gives 00 00.
  EXPECT_EQ(description.entries[2].data, (std::vector<std::uint8_t>{0xF1, 0xFF, 0xF0, 0xFF, 0, 0}));
  EXPECT_EQ(description.entries[3].name, "EOD     ");
  // Offset and length given in the manifest are kept as given.
  EXPECT_EQ(description.entries[3].offset, 0x100u);
  EXPECT_EQ(description.entries[3].length, 4u);
  EXPECT_EQ(description.entries[4].name, "drivsled");  // after EOD, as asked
}

TEST(LifManifest, TellsWhichLineMadeEachPart) {
  Files files;
  files.files["main.bin"] = {1};
  const std::string manifest =
      "# lines counted from 1\n"
      "entry identity values=0xF1FF\n"
      "library K100\n"
      "\n"
      "entry main file=main.bin flash=0x10000 checksum=7\n"
      "entry display file=main.bin length=1 offset=0\n"
      "directory-length 96\n"
      "filedata-offset 0\n";
  LifDescription description;
  lif::ManifestLines lines;
  std::string error;
  // This overload also reports, in lines, the manifest line that produced each part of the
  // description.
  ASSERT_EQ(lif::ParseManifest(manifest, files.Reader(), description, lines, error), 0) << error;
  EXPECT_EQ(lines.library, 3);
  EXPECT_EQ(lines.entries, (std::vector<int>{2, 5, 6}));
  // There is one file name per entry, and it is empty for an entry whose data comes from values=.
  EXPECT_EQ(lines.files, (std::vector<std::string>{"", "main.bin", "main.bin"}));
  // Only the entry that gave flash= is marked. The display entry takes no flash address of its
  // own.
  EXPECT_EQ(lines.flashGiven, (std::vector<bool>{false, true, false}));
  std::vector<std::pair<int, std::string>> stored;
  for (const lif::ManifestLines::Stored& s : lines.stored)
    stored.emplace_back(s.line, s.key);
  // Each key that stores a value of the manifest's own is listed with its line. Several keys on
  // one line keep the order they have in the text.
  EXPECT_EQ(stored, (std::vector<std::pair<int, std::string>>{{5, "checksum="},
                                                              {6, "length="},
                                                              {6, "offset="},
                                                              {7, "directory-length"},
                                                              {8, "filedata-offset"}}));

  // A byte-order mark before the first statement is no part of it.
  ASSERT_EQ(lif::ParseManifest("\xEF\xBB\xBFlibrary K100\nentry main\n", files.Reader(),
                               description, lines, error),
            0)
      << error;
  EXPECT_EQ(lines.library, 1);
  EXPECT_EQ(lines.entries, (std::vector<int>{2}));
}

// What a message quotes of a line: at most its first 80 characters.
TEST(LifManifest, MessagesQuoteAtMost80CharactersOfWhatTheyShow) {
  // The word is far longer than any message may quote.
  const std::string word(200000, 'w');
  // A quoted value longer than 80 characters is cut to its first 80 characters, and "..." is
  // added.
  const std::string shown = std::string(80, 'w') + "...";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {word, "line 1: " + shown + " takes one value"},
      {word + " x", "line 1: unknown statement (" + shown + ")"},
      {"entry " + word, "line 1: unknown entry kind (" + shown + ")"},
      {"entry main flash=" + word, "line 1: flash (" + shown + ") is not a 32-bit number"},
      {"entry main " + word, "line 1: (" + shown + ") is not key=value"},
      {"entry main file=" + word, "line 1: file (" + shown + "): No such file or directory"},
      {"library " + word, "line 1: library name (" + shown + ") is longer than 8 characters"},
      {"entry main revision=" + std::string(81, '1'),
       "line 1: revision (" + std::string(80, '1') +
           "...) is not MAJOR.MINOR.BUILD within 15.255.65535"},
      {"entry main date=" + std::string(80, '2'),
       "line 1: date (" + std::string(80, '2') + ") is not YYYY-MM-DD"},
  };
  for (const auto& c : cases) {
    LifDescription description;
    std::string error;
    // Each case fails with 1 on its first line. A lone word with no value is reported as taking
    // one value, while a word followed by a value is an unknown statement.
    EXPECT_EQ(lif::ParseManifest(c.text, Files().Reader(), description, error), 1);
    EXPECT_EQ(error, c.error);
  }
}

// A system text that ends in a full stop of its own (Windows' do) stands inside our sentence
// without it, so that the message that quotes it does not end in two.
TEST(LifManifest, ASystemTextsOwnFullStopIsDroppedInsideTheSentence) {
  // This reader fails every read with a system text that ends in a full stop.
  const lif::FileReader reader = [](const std::string&, std::vector<std::uint8_t>&,
                                    std::string& why) {
    why = "Path not found.";
    return false;
  };
  LifDescription description;
  std::string error;
  EXPECT_EQ(lif::ParseManifest("entry main file=M.img\n", reader, description, error), 1);
  // The full stop of the system text is dropped where the text is quoted.
  EXPECT_EQ(error, "line 1: file (M.img): Path not found");
}

TEST(LifManifest, WithoutAnEodEntryOneIsAdded) {
  LifDescription description;
  std::string error;
  ASSERT_EQ(lif::ParseManifest("entry main\n", Files().Reader(), description, error), 0);
  // Without an EOD entry in the manifest, the writer is asked to append one.
  EXPECT_TRUE(description.appendEod);
  // When no library statement is given, the library name is K100.
  EXPECT_EQ(description.libraryName, "K100");
  // An empty manifest succeeds and yields no entries. The reused description is cleared, so no
  // entry remains from the earlier parse.
  ASSERT_EQ(lif::ParseManifest("", Files().Reader(), description, error), 0);
  EXPECT_TRUE(description.entries.empty());
}

TEST(LifManifest, MistakesNameTheLineAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Each case is a one-line or three-line manifest with exactly one mistake, paired with the exact
  // message. The message gives the line the mistake is on and quotes the offending part.
  const Case cases[] = {
      {"entry mian", "line 1: unknown entry kind (mian)"},
      {"\n\nentry", "line 3: entry needs a kind"},
      {"entry main file=missing.bin", "line 1: file (missing.bin): No such file or directory"},
      {"entry main flash", "line 1: (flash) is not key=value"},
      {"entry main flash=1 flash=2", "line 1: flash given twice"},
      {"entry identity values=1 file=a", "line 1: file and values both given"},
      {"entry main colour=red", "line 1: unknown entry key (colour)"},
      {"entry main flash=0x100000000", "line 1: flash (0x100000000) is not a 32-bit number"},
      {"entry main flash=12ab", "line 1: flash (12ab) is not a 32-bit number"},
      {"entry main flash=0x", "line 1: flash (0x) is not a 32-bit number"},
      {"entry main flash=-1", "line 1: flash (-1) is not a 32-bit number"},
      {"entry main revision=16.0.0",
       "line 1: revision (16.0.0) is not MAJOR.MINOR.BUILD within 15.255.65535"},
      {"entry main revision=5.3",
       "line 1: revision (5.3) is not MAJOR.MINOR.BUILD within 15.255.65535"},
      {"entry main revision=5.3.1.2",
       "line 1: revision (5.3.1.2) is not MAJOR.MINOR.BUILD within 15.255.65535"},
      {"entry main high=8", "line 1: high (8) is not one of 0, 16, 32 ... 240"},
      {"entry main high=256", "line 1: high (256) is not one of 0, 16, 32 ... 240"},
      {"entry main date=2003-13-01", "line 1: date (2003-13-01) is not YYYY-MM-DD"},
      {"entry main date=2003-00-01", "line 1: date (2003-00-01) is not YYYY-MM-DD"},
      {"entry main date=5/14/2003", "line 1: date (5/14/2003) is not YYYY-MM-DD"},
      {"entry identity values=0xF1FF,,1", "line 1: identity value () is not a 16-bit number"},
      {"entry identity values=0x10000", "line 1: identity value (0x10000) is not a 16-bit number"},
      {"library K1000000X", "line 1: library name (K1000000X) is longer than 8 characters"},
      {"library", "line 1: library takes one value"},
      {"version 1 2", "line 1: version takes one value"},
      {"version x", "line 1: version (x) is not a 32-bit number"},
      {"colour red", "line 1: unknown statement (colour)"},
      {"entry main file=\"open", "line 1: a double quote is not closed"},
  };
  for (const Case& c : cases) {
    LifDescription description;
    std::string error;
    // The parser returns 1 for every mistake.
    EXPECT_EQ(lif::ParseManifest(c.text, Files().Reader(), description, error), 1) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace dl::test
