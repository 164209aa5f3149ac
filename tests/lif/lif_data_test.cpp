// Entry data and identity records, and the refusal of files whose offsets and lengths reach past
// the bytes read.
#include "lif/lif_data.h"

#include <gtest/gtest.h>

#include <numeric>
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

// Turns int literals into bytes, each keeping only its low eight bits, so cases can write values
// such as 0xF1 without casts.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (const int v : values)
    bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// A decoded file: the header and its first entry.
struct Decoded {
  // Spans returned by the functions under test point into these bytes, so the file lives in the
  // same object as the header decoded from it.
  std::vector<std::uint8_t> file;
  LifHeader header;
  // Stays value-initialised when the directory holds no whole entry.
  LifDirectoryEntry first;
};

Decoded Decode(std::vector<std::uint8_t> file) {
  // The file is moved in first, so the directory span and every later span point into d.file.
  Decoded d{std::move(file), {}, {}};
  DecodeLifHeader(d.file, d.header);
  const std::span<const std::uint8_t> directory = LifDirectory(d.file, d.header);
  // DecodeLifEntry takes a fixed 32-byte span, so it is called only when the directory has at
  // least one whole entry.
  if (directory.size() >= LIF_ENTRY_BYTES)
    DecodeLifEntry(directory.first<LIF_ENTRY_BYTES>(), d.first);
  return d;
}

LifDescription OneEntry(EntryDescription entry) {
  // The builder adds an EOD entry after this one. A four-byte entry therefore gives a 32 + 64 + 4
  // = 100-byte file.
  LifDescription description;
  description.entries.push_back(std::move(entry));
  return description;
}

TEST(LifEntryData, StartsAtTheDirectoryPlusTheEntryOffset) {
  // Directory at 0x20, data stored 0x100 past it: the data is at file offset 0x120.
  EntryDescription main = Entry(BOARD_MAIN);
  main.offset = 0x100;
  main.length = 4;
  Decoded d = Decode(BuildLif(OneEntry(main)));
  // Growing the file to 0x130 bytes brings 0x120..0x123 inside it, and the loop writes the
  // expected data there.
  d.file.resize(0x130, 0);
  for (int i = 0; i < 4; ++i)
    d.file[0x120 + i] = static_cast<std::uint8_t>(0xA0 + i);

  std::span<const std::uint8_t> data;
  const LifCheck check = GetEntryData(d.file, d.header, d.first, data);
  EXPECT_EQ(check.status, LifCheckStatus::kOk);
  EXPECT_EQ(check.message, "");
  ASSERT_EQ(data.size(), 4u);
  // The result is a view into the file at 0x120, not a copy.
  EXPECT_EQ(data.data(), d.file.data() + 0x120);
  EXPECT_EQ(data[3], 0xA3);
}

TEST(LifEntryData, TheLayoutsDataIsFoundWhole) {
  const std::vector<std::uint8_t> image = Bytes({1, 2, 3, 4, 5, 6, 7});
  // The file is 32 header bytes, 64 of directory and seven of data, 103 bytes in all, with the
  // data last.
  Decoded d = Decode(BuildLif(OneEntry(Entry(BOARD_BOOT, image))));
  std::span<const std::uint8_t> data;
  ASSERT_EQ(GetEntryData(d.file, d.header, d.first, data).status, LifCheckStatus::kOk);
  EXPECT_EQ(std::vector<std::uint8_t>(data.begin(), data.end()), image);
  // Data that ends exactly with the file, and empty data right at its end, are whole.
  EXPECT_EQ(data.data() + data.size(), d.file.data() + d.file.size());
  // Moving the offset past the data and emptying its length gives a zero-length span exactly at
  // the end of the file, which is still accepted.
  d.first.offset += static_cast<std::uint32_t>(image.size());
  d.first.length = 0;
  EXPECT_EQ(GetEntryData(d.file, d.header, d.first, data).status, LifCheckStatus::kOk);
  EXPECT_TRUE(data.empty());
}

TEST(LifEntryData, DataPastTheEndOfTheFileIsRefusedWithAMessage) {
  // The entry sits at relative offset 0x40, so its data starts at 0x20 + 0x40 = 0x60 = 96, and
  // five bytes end at 101. In the last case the file offset is printed as 0x100000010, so the sum
  // is not cut to 32 bits.
  struct Case {
    const char* what;
    std::uint32_t directoryOffset;
    std::uint32_t offset;
    std::uint32_t length;
    const char* message;
  };
  // The file is 100 bytes long; the directory starts at 0x20.
  const Case cases[] = {
      {"one byte too long", 0x20, 0x40, 5,
       "Error: The data of LIF entry (main    ) reaches past the end of the file: 5 bytes at file "
       "offset 0x00000060, but the file holds 100 bytes.\n"},
      {"starts past the end", 0x20, 0x100, 0,
       "Error: The data of LIF entry (main    ) reaches past the end of the file: 0 bytes at file "
       "offset 0x00000120, but the file holds 100 bytes.\n"},
      {"length wraps 32 bits", 0x20, 0x10, 0xFFFFFFF8,
       "Error: The data of LIF entry (main    ) reaches past the end of the file: 4294967288 "
       "bytes at file offset 0x00000030, but the file holds 100 bytes.\n"},
      {"offsets add up past 4 GiB", 0xFFFFFFF0, 0x20, 4,
       "Error: The data of LIF entry (main    ) reaches past the end of the file: 4 bytes at file "
       "offset 0x100000010, but the file holds 100 bytes.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryDescription main = Entry(BOARD_MAIN, Bytes({1, 2, 3, 4}));
    Decoded d = Decode(BuildLif(OneEntry(main)));
    // The builder's layout ignores the offsets and lengths written into the decoded fields
    // afterwards, so each case starts from the same 100 bytes.
    ASSERT_EQ(d.file.size(), 100u);
    d.header.directoryOffset = c.directoryOffset;
    d.first.offset = c.offset;
    d.first.length = c.length;
    // The output starts as the whole file, so the check can see that a refused call empties it.
    std::span<const std::uint8_t> data = d.file;
    const LifCheck check = GetEntryData(d.file, d.header, d.first, data);
    EXPECT_EQ(check.status, LifCheckStatus::kDataOutsideFile);
    EXPECT_EQ(check.message, c.message);
    EXPECT_TRUE(data.empty());
  }
}

TEST(LifHeaderCheck, RefusesShortHeadersAndDirectoriesPastTheEnd) {
  struct Case {
    const char* what;
    LifDescription description;
    std::optional<std::size_t> cutTo;  // the file's size when not as built
    LifCheckStatus status;
    const char* message;
  };
  LifDescription plain = OneEntry(Entry(BOARD_MAIN, Bytes({1, 2, 3, 4})));  // 100 bytes
  LifDescription tooLong = plain;
  // 0x1000 bytes is 128 entries of 32 bytes, far beyond the 68 bytes that follow offset 0x20.
  tooLong.directoryLength = 0x1000;
  LifDescription pastEnd = plain;
  // An offset one past the end is refused even with a zero length.
  pastEnd.directoryOffset = 101;
  pastEnd.directoryLength = 0;
  LifDescription atEnd = plain;
  // Offset 100 equals the file size. With fewer than 32 bytes claimed, the directory counts no
  // entry and is accepted.
  atEnd.directoryOffset = 100;
  atEnd.directoryLength = 31;  // no whole entry
  LifDescription oddLength = plain;
  oddLength.directoryLength = 64 + 31;  // two entries fit; the rest is no entry
  LifDescription wraps = plain;
  // 0xFFFFFFE0 + 64 exceeds 32 bits. The check refuses it instead of letting the sum wrap to 0x20,
  // and reports the 2 entries claimed.
  wraps.directoryOffset = 0xFFFFFFE0;
  wraps.directoryLength = 64;
  const Case cases[] = {
      {"as built", plain, std::nullopt, LifCheckStatus::kOk, ""},
      {"directory length not a multiple of 32", oddLength, std::nullopt, LifCheckStatus::kOk, ""},
      {"empty directory at the very end", atEnd, std::nullopt, LifCheckStatus::kOk, ""},
      {"header cut short", plain, 31, LifCheckStatus::kShortHeader,
       "Error: The LIF file is shorter than its header: 31 of 32 bytes.\n"},
      {"empty file", plain, 0, LifCheckStatus::kShortHeader,
       "Error: The LIF file is shorter than its header: 0 of 32 bytes.\n"},
      {"directory too long", tooLong, std::nullopt, LifCheckStatus::kDirectoryOutsideFile,
       "Error: The LIF directory reaches past the end of the file: 128 entries at file offset "
       "0x00000020, but the file holds 100 bytes.\n"},
      {"directory starts past the end", pastEnd, std::nullopt,
       LifCheckStatus::kDirectoryOutsideFile,
       "Error: The LIF directory reaches past the end of the file: 0 entries at file offset "
       "0x00000065, but the file holds 100 bytes.\n"},
      {"directory offset near 4 GiB", wraps, std::nullopt, LifCheckStatus::kDirectoryOutsideFile,
       "Error: The LIF directory reaches past the end of the file: 2 entries at file offset "
       "0xffffffe0, but the file holds 100 bytes.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> file = BuildLif(c.description);
    // The header values only change fields, not where the builder puts bytes, so every description
    // builds to 100 bytes.
    ASSERT_EQ(file.size(), 100u);
    // Cutting after the build keeps the header fields as built while removing bytes, giving "31 of
    // 32" and "0 of 32".
    if (c.cutTo) file.resize(*c.cutTo);
    LifHeader header;
    DecodeLifHeader(file, header);
    const LifCheck check = CheckLifHeader(file, header);
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(check.message, c.message);
  }
}

TEST(LifIdentityRecord, HoldsHalfItsLengthOfBigEndianValues) {
  struct Case {
    std::vector<std::uint8_t> record;
    std::vector<std::uint16_t> values;
  };
  // A record of n bytes yields n / 2 big-endian 16-bit values, and an odd last byte is dropped.
  const Case cases[] = {
      {{}, {}},
      {Bytes({0xF1}), {}},
      {Bytes({0xF1, 0xFF}), {0xF1FF}},
      {Bytes({0xF1, 0xFF, 0xF0}), {0xF1FF}},
      {Bytes({0xF0, 0xFF, 0xF1, 0xFF, 0x12}), {0xF0FF, 0xF1FF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeIdentityValues(c.record), c.values) << c.record.size() << " bytes";

    // The same through the file: data found, length checked, values decoded.
    EntryDescription identity = Entry(BOARD_IDENTITY, c.record);
    const Decoded d = Decode(BuildLif(OneEntry(identity)));
    // Pre-filled with 0x1234 to show that the call replaces the vector's contents, even when the
    // result is empty.
    std::vector<std::uint16_t> values{0x1234};
    const LifCheck check = GetIdentityValues(d.file, d.header, d.first, values);
    EXPECT_EQ(check.status, LifCheckStatus::kOk);
    EXPECT_EQ(values, c.values);
  }
}

TEST(LifIdentityRecord, MoreThan255ValuesOrDataPastTheEndAreRefused) {
  std::vector<std::uint16_t> many(256);
  std::iota(many.begin(), many.end(), 0xF000);

  struct Case {
    const char* what;
    std::vector<std::uint8_t> record;
    std::optional<std::uint32_t> storedLength;
    LifCheckStatus status;
    std::size_t count;
    const char* message;
  };
  // many runs from 0xF000 to 0xF0FF. Its first 255 values end at 0xF0FE, which the checks below
  // expect.
  std::vector<std::uint8_t> record256 = lif::IdentityRecord(many);
  std::vector<std::uint8_t> record255 = lif::IdentityRecord(std::span(many).first(255));
  std::vector<std::uint8_t> record255odd = record255;
  record255odd.push_back(0xAA);
  const Case cases[] = {
      {"255 values", record255, std::nullopt, LifCheckStatus::kOk, 255, ""},
      {"255 values and an odd byte", record255odd, std::nullopt, LifCheckStatus::kOk, 255, ""},
      {"256 values", record256, std::nullopt, LifCheckStatus::kIdentityTooLong, 0,
       "Error: The LIF identity record holds 256 values, more than the 255 allowed.\n"},
      {"past the end", Bytes({0xF1, 0xFF}), 3, LifCheckStatus::kDataOutsideFile, 0,
       "Error: The data of LIF entry (identity) reaches past the end of the file: 3 bytes at file "
       "offset 0x00000060, but the file holds 98 bytes.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryDescription identity = Entry(BOARD_IDENTITY, c.record);
    // std::nullopt keeps the record's own length. A stored length of 3 over two data bytes
    // starting at 0x60 = 96 ends at 99, past the 98-byte file.
    identity.length = c.storedLength;
    const Decoded d = Decode(BuildLif(OneEntry(identity)));
    std::vector<std::uint16_t> values{0x1234};
    const LifCheck check = GetIdentityValues(d.file, d.header, d.first, values);
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(check.message, c.message);
    // On a refusal the values are left empty, not partly filled.
    ASSERT_EQ(values.size(), c.count);
    if (c.count > 0) {
      EXPECT_EQ(values.front(), 0xF000);
      EXPECT_EQ(values.back(), 0xF0FE);
    }
  }
}

}  // namespace
}  // namespace dl::test
