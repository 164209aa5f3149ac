// liftool's make and check by download's rules, in-process on files in memory: each rule by a
// manifest that breaks it, refused by make at the manifest line that made it, made all the same
// with --allow-faults (which says so), and told by check at the entry of the file it made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liftool.h"
#include "platform/fake/fake_platform.h"
#include "support/library_images.h"

namespace dl::test {
namespace {

// liftool on a file system in memory, holding the images the manifests name.
struct Tool {
  // Each image that the rule manifests name is made here. Each test gets a fresh Tool, so earlier
  // runs leave no files behind.
  Tool() {
    files.files["M.img"] = ApplicationImage('M', "5.03.0012");
    files.files["M11.img"] = ApplicationImage('M', "5.03.0011", 0xFFFF, 3);
    files.files["P.img"] = ApplicationImage('P', "5.03.0012");
    files.files["boot.img"] = BootImage("1.00.0004");
    // A picker image of 1 KiB: it ends long before the application anchor at 0x10120.
    files.files["small.img"] = std::vector<std::uint8_t>(0x400, 0x5A);
    // Error code 28 is given the text that the failing replace in NeverOverAnInputAndNeverAPart
    // must quote.
    system.errorTexts[28] = "No space left on device";
  }

  // Both output captures are cleared first, so after a run they hold only what that run printed.
  // The return value is liftool's exit code.
  int Run(std::vector<std::string> args) {
    out.output.clear();
    err.output.clear();
    Console outConsole(out);
    Console errConsole(err);
    return lif::LiftoolMain(args, files, system, outConsole, errConsole);
  }

  void Manifest(const std::string& text) {
    // Every test reads its manifest under the same name, m.manifest.
    files.files["m.manifest"].assign(text.begin(), text.end());
  }

  fake::FakeFileSystem files;
  fake::FakeSystem system;
  fake::FakeTerminal out;
  fake::FakeTerminal err;
};

bool HasLineStarting(const std::string& output, const std::string& start) {
  // This is true when any line of the output starts with start: either the first line, or one that
  // follows a newline.
  return output.starts_with(start) || output.find("\n" + start) != std::string::npos;
}

// This yields count values in total: 0xF1FF first, then 1 up to count - 1. A count of 3 gives
// "entry identity values=0xF1FF,1,2".
std::string ManyIdentityValues(int count) {
  std::string values = "entry identity values=0xF1FF";
  for (int i = 1; i < count; ++i)
    values += "," + std::to_string(i);
  return values + "\n";
}

// This identity record holds only the library's identity 0xF1FF, the one the rules accept.
const std::string kIdentity = "entry identity values=0xF1FF\n";
// There are eleven comment entries. After kIdentity they fill entries 2 to 12, so an entry that
// comes next is the 13th.
const std::string kComments = [] {
  std::string text;
  for (int i = 0; i < 11; ++i)
    text += "entry comment\n";
  return text;
}();

struct RuleCase {
  // Name is shown by SCOPED_TRACE when the case fails.
  const char* name;
  // This is the manifest that breaks exactly one rule.
  std::string manifest;
  // Where make says it: the manifest's line (0: the manifest as a whole) and what stands there.
  int line;
  const char* statement;
  // Where check says it: the entry's place from 1 (0: the file as a whole) and stored name.
  int entry;
  const char* entryName;
  // The finding as both say it, or the start of it where an address in it is an image's filler.
  std::string finding;
};

// Line numbers count from the first manifest line, and entry places count the identity record as
// entry 1. The library cases are placed at their manifest line by make, but at the file as a whole
// by check.
const RuleCase kRuleCases[] = {
    {"main stored for address 0", kIdentity + "entry main file=M.img flash=0 revision=5.3.12\n", 2,
     "entry main", 2, "main    ",
     "flash address 0x00000000 is not where main images load (0x00010000); download writes the "
     "image at 0x00000000 all the same."},
    {"main stored for the picker's address",
     kIdentity + "entry main file=M.img flash=0x4000 revision=5.3.12\n", 2, "entry main", 2,
     "main    ",
     "flash address 0x00004000 is not where main images load (0x00010000); download writes the "
     "image at 0x00004000 all the same."},
    {"a picker image as main", kIdentity + "entry main file=P.img revision=5.3.12\n", 2,
     "entry main", 2, "main    ",
     "it is no main image: its chain from the application anchor 0x00010120 leads out of it (the "
     "descriptor address 0x"},
    {"a boot image as main", kIdentity + "entry main file=boot.img revision=5.3.12\n", 2,
     "entry main", 2, "main    ",
     "it is no main image: its chain from the application anchor 0x00010120 leads out of it (the "
     "descriptor address 0x00000140 lies outside 0x00010000-0x000103ff, where it loads); once it "
     "is in, the board finds no version through that chain, and download writes the personality "
     "wherever the chain leads."},
    {"a main image as boot code", kIdentity + "entry boot file=M.img\n", 2, "entry boot", 2,
     "boot    ",
     "it is no boot image: its chain from the boot anchor 0x00000120 leads out of it (the "
     "descriptor address 0x00010140 lies outside 0x00000000-0x000003ff, where it loads); once it "
     "is in, the board finds no boot version through that chain."},
    {"an image whose version is not the revision",
     kIdentity + "entry main file=M11.img revision=5.3.12\n", 2, "entry main", 2, "main    ",
     "its version text reads \"5.03.0011\", not the revision 5.03.0012; a board that took it never "
     "reports the revision: download rewrites the board on every run."},
    {"a major revision of two digits", kIdentity + "entry main file=M.img revision=10.3.12\n", 2,
     "entry main", 2, "main    ",
     "revision 10.3.12 reads 10.03.0012, 10 characters, but a board keeps 9 for its version; no "
     "board ever reports it: download rewrites the board on every run."},
    {"a minor revision of three digits", kIdentity + "entry main file=M.img revision=5.100.12\n", 2,
     "entry main", 2, "main    ",
     "revision 5.100.12 reads 5.100.0012, 10 characters, but a board keeps 9 for its version; no "
     "board ever reports it: download rewrites the board on every run."},
    {"a build of five digits", kIdentity + "entry main file=M.img revision=5.3.10000\n", 2,
     "entry main", 2, "main    ",
     "revision 5.3.10000 reads 5.03.10000, 10 characters, but a board keeps 9 for its version; no "
     "board ever reports it: download rewrites the board on every run."},
    {"main as the 13th entry", kIdentity + kComments + "entry main file=M.img revision=5.3.12\n",
     13, "entry main", 13, "main    ",
     "it is entry 13, past the 12 entries a download searches; download never reads it: "
     "\"Skipping board type main    , not in LIF\""},
    {"main after the end of the directory",
     kIdentity + "entry EOD\nentry main file=M.img revision=5.3.12\n", 3, "entry main", 3,
     "main    ",
     "it follows the end-of-directory entry (entry 2); download never reads it: \"Skipping board "
     "type main    , not in LIF\""},
    {"a second main entry",
     kIdentity + "entry main file=M11.img revision=5.3.11\nentry main file=M.img revision=5.3.12\n",
     3, "entry main", 3, "main    ",
     "a second main entry; entry 2 is the first; download uses that one and never reads this."},
    {"no identity record", "entry main file=M.img revision=5.3.12\n", 0, "", 0, "",
     "no identity record where a download looks for one; download refuses every board it would "
     "update from the file: \"Error: Identity record missing from LIF. Aborting all downloads.\""},
    {"an identity record without the library's identity",
     "entry identity values=0xF0FF,0xF5FF\nentry main file=M.img revision=5.3.12\n", 1,
     "entry identity", 1, "identity",
     "the identity record holds 0xF0FF, 0xF5FF, not the library's identity 0xF1FF; download "
     "refuses a board named without /K, whose identity it matches with the file: \"Error: LIF "
     "file badging does not match that of the library.\""},
    {"an identity record of 256 values",
     ManyIdentityValues(256) + "entry main file=M.img revision=5.3.12\n", 1, "entry identity", 1,
     "identity",
     "the LIF identity record holds 256 values, more than the 255 allowed; download refuses a "
     "board named without /K, whose identity it matches with the file: \"Error: The LIF identity "
     "record holds 256 values, more than the 255 allowed.\""},
    {"a major revision below 5", kIdentity + "entry main file=M.img revision=4.3.12\n", 2,
     "entry main", 2, "main    ",
     "major revision 4 is below 5, the first for this library type; download refuses it: "
     "\"Error: The LIF file is a SCSI enabled file, however the library is LUN-1 enabled.\""},
    {"no revision given", kIdentity + "entry main file=M.img\n", 2, "entry main", 2, "main    ",
     "major revision 0 is below 5, the first for this library type; download refuses it: "
     "\"Error: The LIF file is a SCSI enabled file, however the library is LUN-1 enabled.\""},
    {"an image without data", kIdentity + "entry main revision=5.3.12\n", 2, "entry main", 2,
     "main    ",
     "it holds no data; download refuses it: \"Error: The LIF entry (main    ) holds no data; "
     "there is nothing to download.\""},
    {"the library K1000", "library K1000\n" + kIdentity + "entry main file=M.img revision=5.3.12\n",
     1, "library", 0, "",
     "the header names the library (K1000   ), not (K100    ); download refuses every board: "
     "\"Unknown libtype\""},
    {"the library in lower case",
     "library k100\n" + kIdentity + "entry main file=M.img revision=5.3.12\n", 1, "library", 0, "",
     "the header names the library (k100    ), not (K100    ); download refuses every board: "
     "\"Unknown libtype\""},
};

TEST(LiftoolRules, MakeRefusesAtTheLineAllowsWithTheOptionAndCheckTellsTheEntry) {
  // Every case runs three times on a fresh Tool: make refusing, make with --allow-faults, and
  // check on the file that make wrote.
  for (const RuleCase& c : kRuleCases) {
    SCOPED_TRACE(c.name);
    Tool tool;
    tool.Manifest(c.manifest);

    const std::string place = c.line == 0 ? std::string("Manifest (m.manifest): ")
                                          : "Manifest (m.manifest), line " +
                                                std::to_string(c.line) + " (" + c.statement + "): ";
    EXPECT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 1);
    // The error goes to standard error, starting a line with the place and the finding.
    EXPECT_TRUE(HasLineStarting(tool.err.output, "Error: " + place + c.finding)) << tool.err.output;
    EXPECT_TRUE(tool.err.output.ends_with(
        " above. liftool make --allow-faults makes such a file all the same, for tests and fault "
        "rehearsals.\n"))
        << tool.err.output;
    EXPECT_EQ(tool.out.output, "");
    // A refused make must not create the LIF file at all.
    EXPECT_FALSE(tool.files.files.contains("x.lif"));

    EXPECT_EQ(tool.Run({"make", "--allow-faults", "x.lif", "m.manifest"}), 0) << tool.err.output;
    // With the option, the same finding is printed again as a warning, and the run succeeds.
    EXPECT_TRUE(HasLineStarting(tool.err.output, "Warning: " + place + c.finding))
        << tool.err.output;
    EXPECT_TRUE(tool.out.output.starts_with("Wrote x.lif: ")) << tool.out.output;
    EXPECT_NE(tool.out.output.find("\nMade with --allow-faults: a download does not use it as it "
                                   "was meant ("),
              std::string::npos)
        << tool.out.output;

    // Entry 0 names the file as a whole. Any other entry is named by its place and its stored
    // name.
    const std::string where = c.entry == 0 ? std::string("LIF file (x.lif): ")
                                           : "LIF file (x.lif), entry " + std::to_string(c.entry) +
                                                 " (" + c.entryName + "): ";
    EXPECT_EQ(tool.Run({"check", "x.lif"}), 1);
    // Check prints its findings to standard output, not to standard error.
    EXPECT_TRUE(HasLineStarting(tool.out.output, "Error: " + where + c.finding)) << tool.out.output;
    EXPECT_TRUE(tool.out.output.ends_with("; a download does not use it as it was meant.\n"))
        << tool.out.output;
  }
}

// The manifest that breaks no rule, for the cases below to change one thing in.
const std::string kGood = "library K100\n" + kIdentity +
                          "entry boot file=boot.img revision=1.0.4\n"
                          "entry main file=M.img revision=5.3.12 date=2026-12-12\n"
                          "entry picker file=P.img flash=0x4000 revision=5.3.12\n";

TEST(LiftoolRules, AnImageWithoutFlashLoadsWhereItsKindLoads) {
  Tool tool;
  tool.Manifest(kGood);
  ASSERT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 0) << tool.err.output;
  // The five directory entries are identity, boot, main, picker and the appended EOD.
  EXPECT_EQ(tool.out.output, "Wrote x.lif: 52418 bytes, 5 directory entries.\n");
  EXPECT_EQ(tool.err.output, "");
  ASSERT_EQ(tool.Run({"list", "x.lif"}), 0);
  const std::string& listing = tool.out.output;
  // This finds the listing block of one board, then the first Flash Addr line after it. 16 is the
  // length of the "Flash Addr:     " label, and 10 is "0x" plus 8 hex digits.
  const auto flashOf = [&listing](const std::string& board) {
    const std::size_t block = listing.find("Board:          (" + board + ")\n");
    const std::size_t flash = listing.find("Flash Addr:     ", block);
    return listing.substr(flash + 16, 10);
  };
  // Boot and main give no flash=, so each takes the address where its kind loads. Picker keeps the
  // flash=0x4000 it gave.
  EXPECT_EQ(flashOf("boot    "), "0x00000000");
  EXPECT_EQ(flashOf("main    "), "0x00010000");
  EXPECT_EQ(flashOf("picker  "), "0x00004000");
  EXPECT_EQ(tool.err.output, "");
  EXPECT_EQ(tool.Run({"check", "x.lif"}), 0);
  EXPECT_EQ(tool.out.output, "LIF file (x.lif): a download can use it as it stands.\n");
}

// A note is told, but the file is made and passes.
TEST(LiftoolRules, AnImageTooSmallToHoldItsChainIsMadeWithANote) {
  Tool tool;
  // The picker is placed at 0x4000 without flash=, as the finding's range 0x00004000-0x000043ff
  // shows.
  tool.Manifest(kIdentity + "entry picker file=small.img revision=5.3.12\n");
  const std::string finding =
      "the image (0x00004000-0x000043ff, where it loads) does not hold the application anchor "
      "0x00010120; the version it gives the board could not be checked.\n";
  ASSERT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 0) << tool.err.output;
  EXPECT_EQ(tool.err.output, "Note: Manifest (m.manifest), line 2 (entry picker): " + finding);
  // The file is 1154 bytes: the 32-byte header, 3 entries of 32 bytes each (identity, picker,
  // EOD), 1024 bytes of image and 2 bytes of identity value.
  EXPECT_EQ(tool.out.output, "Wrote x.lif: 1154 bytes, 3 directory entries.\n");
  // Check passes with exit 0, but still prints the note before its verdict.
  EXPECT_EQ(tool.Run({"check", "x.lif"}), 0);
  EXPECT_EQ(tool.out.output, "Note: LIF file (x.lif), entry 2 (picker  ): " + finding +
                                 "LIF file (x.lif): a download can use it as it stands.\n");
}

// Keys that store a value of the manifest's own make a file wrong on purpose: each is refused at
// its line without --allow-faults; with it the file is made, and says so.
TEST(LiftoolRules, StoredValuesTakeTheOptionAndAChecksumOfItsOwnIsNoted) {
  struct Case {
    // The error message names the key, not the entry statement as the rule cases do.
    std::string statement;  // added to the good manifest, as its line 6
    std::string key;
  };
  const Case cases[] = {
      {"entry comment file=M.img checksum=0x1234", "checksum="},
      {"entry comment file=M.img offset=0", "offset="},
      {"entry comment file=M.img length=4", "length="},
      {"directory-offset 32", "directory-offset"},
      {"directory-length 192", "directory-length"},
      {"filedata-offset 0", "filedata-offset"},
      {"filedata-length 0", "filedata-length"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    Tool tool;
    tool.Manifest(kGood + c.statement + "\n");
    EXPECT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 1);
    EXPECT_EQ(tool.err.output, "Error: Manifest (m.manifest), line 6 (" + c.key +
                                   "): stores a value of the manifest's own instead of the "
                                   "file's; a file made wrong on purpose takes --allow-faults.\n");
    EXPECT_FALSE(tool.files.files.contains("x.lif"));
    // The option is accepted after the other arguments as well as before them.
    EXPECT_EQ(tool.Run({"make", "x.lif", "m.manifest", "--allow-faults"}), 0) << tool.err.output;
    EXPECT_TRUE(tool.out.output.find("\nMade with --allow-faults: ") != std::string::npos)
        << tool.out.output;
  }

  Tool tool;
  tool.Manifest(kGood + "entry comment file=M.img checksum=0x1234\n");
  // With the option, a checksum of the manifest's own adds a note that compares it with the real
  // byte sum.
  ASSERT_EQ(tool.Run({"make", "--allow-faults", "x.lif", "m.manifest"}), 0);
  const std::string note =
      "the stored checksum 0x00001234 is not the byte sum of the data (0x0001f549); download does "
      "not use it (the format does not say how it is made).\n";
  EXPECT_EQ(tool.err.output, "Note: Manifest (m.manifest), line 6 (entry comment): " + note);
  // Adding the comment entry makes the file 1056 bytes larger than the good one: one 32-byte
  // directory entry and 1024 bytes of data.
  EXPECT_EQ(tool.out.output,
            "Wrote x.lif: 53474 bytes, 6 directory entries.\n"
            "Made with --allow-faults: it stores 1 value of the manifest's own.\n");
  EXPECT_EQ(tool.Run({"check", "x.lif"}), 0);
  // Comment is entry 5, after identity, boot, main and picker.
  EXPECT_EQ(tool.out.output, "Note: LIF file (x.lif), entry 5 (comment ): " + note +
                                 "LIF file (x.lif): a download can use it as it stands.\n");
  EXPECT_EQ(tool.Run({"list", "x.lif"}), 0);
  // The comment entry has no date, so the listing shows 0/0/0, followed by the same note.
  EXPECT_NE(tool.out.output.find("Date:           0/0/0\nNote:           " + note + "-----\n"),
            std::string::npos)
      << tool.out.output;
}

// The listing shows every entry, and marks each one a download never reads.
TEST(LiftoolRules, ListMarksEveryEntryADownloadNeverReads) {
  Tool tool;
  // This manifest has two main entries, then EOD, then an entry that follows it. Only the option
  // lets such a file be made.
  tool.Manifest(kIdentity + "entry main file=M11.img revision=5.3.11\n" +
                "entry main file=M.img revision=5.3.12\n" + "entry EOD\n" +
                "entry display file=M.img revision=5.3.12\n");
  ASSERT_EQ(tool.Run({"make", "--allow-faults", "x.lif", "m.manifest"}), 0) << tool.err.output;
  EXPECT_EQ(tool.Run({"list", "x.lif"}), 0);
  const std::string& listing = tool.out.output;
  const std::string second =
      "Note:           a second main entry; entry 2 is the first; download uses that one and never "
      "reads this.\n";
  const std::string afterEnd =
      "Note:           it follows the end-of-directory entry (entry 4); download never reads it: "
      "\"Skipping board type display , not in LIF\"\n";
  EXPECT_NE(listing.find("Date:           0/0/0\n" + second + "-----\nBoard:          (EOD     )"),
            std::string::npos)
      << listing;
  // The listing ends with the entry a download uses. That is the first main entry, built from
  // M11.img with revision 5.3.11, not the second.
  EXPECT_TRUE(listing.ends_with("Date:           0/0/0\n" + afterEnd +
                                "=====\nFound main\nBoard:          (main    )\n"
                                "Offset:         0x000000a2\n"
                                "Length:         0x00000400 - 1024\n"
                                "Flash Addr:     0x00010000\n"
                                "Checksum:       0x0001f5af\n"
                                "Revision:       5.3.11 - 0\n"
                                "Date:           0/0/0\n"))
      << listing;
  // The first note in the listing is the one on the second main entry, so no entry before it is
  // marked.
  EXPECT_EQ(listing.find("Note:"), listing.find(second));  // nothing else is marked
  // List does not repeat each finding on standard error. It points to check instead.
  EXPECT_EQ(tool.err.output,
            "Note: A download does not use (x.lif) as it was meant; liftool check says why.\n");
}

// The LIF file is none of the files it is made from, whatever name reaches them; a write that
// fails leaves the file that was there as it was.
TEST(LiftoolMakeWrites, NeverOverAnInputAndNeverAPart) {
  Tool tool;
  tool.Manifest(kGood);
  // Two names that reach the same file are registered here. A comparison of names alone would not
  // catch them.
  tool.files.sameFileAs["./m.manifest"] = "m.manifest";
  tool.files.sameFileAs["link.img"] = "M.img";
  const std::vector<std::uint8_t> manifest = tool.files.files["m.manifest"];
  const std::vector<std::uint8_t> image = tool.files.files["M.img"];

  EXPECT_EQ(tool.Run({"make", "./m.manifest", "m.manifest"}), 1);
  EXPECT_EQ(tool.err.output,
            "Error: LIF file (./m.manifest) is the manifest (m.manifest) itself; nothing was "
            "written.\n");
  EXPECT_EQ(tool.Run({"make", "link.img", "m.manifest"}), 1);
  EXPECT_EQ(tool.err.output,
            "Error: LIF file (link.img) is the image file (M.img) that line 4 of manifest "
            "(m.manifest) names; nothing was written.\n");
  // Even where the option allows a faulty file.
  EXPECT_EQ(tool.Run({"make", "--allow-faults", "M.img", "m.manifest"}), 1);
  EXPECT_EQ(tool.files.files["m.manifest"], manifest);
  EXPECT_EQ(tool.files.files["M.img"], image);
  // None of the three refused runs attempted any write.
  EXPECT_TRUE(tool.files.written.empty());

  tool.files.files["x.lif"] = {'o', 'l', 'd'};
  // Replacing x.lif now fails with error code 28, whose text is set in Tool.
  tool.files.replaceFailures["x.lif"] = 28;
  EXPECT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 1);
  EXPECT_EQ(tool.err.output, "Error: Cannot write LIF file (x.lif): No space left on device\n");
  // The failed replace leaves the old bytes of x.lif in place.
  EXPECT_EQ(tool.files.files["x.lif"], (std::vector<std::uint8_t>{'o', 'l', 'd'}));

  tool.files.replaceFailures.clear();
  EXPECT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 0) << tool.err.output;
  // Once writing works again, the file is the same size as the good manifest's file in
  // AnImageWithoutFlashLoadsWhereItsKindLoads.
  EXPECT_EQ(tool.files.files["x.lif"].size(), 52418u);
}

// Manifests saved by Windows editors: UTF-8 with a byte-order mark is read, UTF-16 is named.
TEST(LiftoolManifest, AByteOrderMarkIsPassedOverAndUtf16IsNamed) {
  Tool tool;
  tool.Manifest("\xEF\xBB\xBF" + kGood);
  EXPECT_EQ(tool.Run({"make", "x.lif", "m.manifest"}), 0) << tool.err.output;
  // The byte-order mark is skipped without a note or a warning.
  EXPECT_EQ(tool.err.output, "");

  // Each string is a 2-byte byte-order mark followed by "lib" in UTF-16, little-endian first and
  // then big-endian.
  const std::string utf16[] = {std::string("\xFF\xFEl\0i\0b\0", 8),
                               std::string("\xFE\xFF\0l\0i\0b", 8)};
  const std::string named[] = {
      "Error: Manifest (m.manifest) is UTF-16 text (little-endian, with a byte-order mark, as "
      "Notepad's \"Unicode\" and PowerShell's > write it); save it as UTF-8 or ASCII.\n",
      "Error: Manifest (m.manifest) is UTF-16 text (big-endian, with a byte-order mark); save it "
      "as UTF-8 or ASCII.\n"};
  for (int i = 0; i < 2; ++i) {
    tool.Manifest(utf16[i]);
    EXPECT_EQ(tool.Run({"make", "y.lif", "m.manifest"}), 1);
    EXPECT_EQ(tool.err.output, named[i]);
  }
}

TEST(LiftoolCommandLine, HelpAndVersionEndWith0AndEverythingElseWith1) {
  Tool tool;
  // All three spellings of help print the usage to standard output and exit with 0.
  for (const char* help : {"--help", "-h", "help"}) {
    EXPECT_EQ(tool.Run({help}), 0) << help;
    EXPECT_TRUE(tool.out.output.starts_with("Usage: liftool list FILE\n")) << help;
  }
  EXPECT_EQ(tool.Run({"--version"}), 0);
  EXPECT_EQ(tool.out.output, std::string("liftool ") + DL_PROJECT_VERSION + "\n");
  // This build is not for Windows, whose programs answer /?.
  EXPECT_EQ(tool.Run({"/?"}), 1);
  EXPECT_TRUE(tool.err.output.starts_with("Error: Unknown command (/?).\nUsage:"));
  // The option is not counted as an argument, so make here has only one of its two arguments.
  EXPECT_EQ(tool.Run({"make", "--allow-faults", "x.lif"}), 1);
  EXPECT_TRUE(tool.err.output.starts_with("Error: Wrong number of arguments for make.\n"));
  EXPECT_EQ(tool.Run({"check"}), 1);
  EXPECT_TRUE(tool.err.output.starts_with("Error: Wrong number of arguments for check.\n"));
  // An unknown command is quoted at 80 characters followed by "...", the same limit that manifest
  // messages use.
  EXPECT_EQ(tool.Run({std::string(200000, 'x')}), 1);
  EXPECT_TRUE(
      tool.err.output.starts_with("Error: Unknown command (" + std::string(80, 'x') + "...).\n"));
}

}  // namespace
}  // namespace dl::test
