// The built liftool: a file made from a manifest lists every field the manifest gave; files are
// read and written as download's are, and the LIF file only ever replaced whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/library_images.h"
#include "support/process.h"

namespace dl::test {
namespace {

// Runs the built tool with the temporary directory as its working directory, so relative paths
// such as "out.lif" resolve inside it. The stdin text is fed only when given, which is how "-"
// stands for a manifest read from standard input. A 20 s timeout turns a tool blocked on a read
// into a reported time-out instead of a hung test.
ProcessResult Liftool(std::vector<std::string> args, const TempDir& dir,
                      std::optional<std::string> input = std::nullopt) {
  ProcessOptions options;
  options.args = std::move(args);
  options.workingDirectory = dir.path();
  options.stdinText = std::move(input);
  options.timeout = std::chrono::seconds(20);
  return RunProcess(LiftoolBinary(), options);
}

// Copies the bytes one for one, zero bytes included, because TempDir::Write takes a string.
std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// A manifest whose file a download uses as meant, with its image beside it.
void WriteGoodManifest(const TempDir& dir, const std::string& name) {
  // The manifest names this image by its relative path, so the image must sit in the same
  // directory the tool runs in.
  dir.Write("M.img", AsText(ApplicationImage('M', "5.03.0012")));
  // Two entries, identity and main; with the EOD entry the tool adds, a LIF made from this has 3
  // directory entries.
  dir.Write(name, "entry identity values=0xF1FF\nentry main file=M.img revision=5.3.12\n");
}

// Each field the manifest can set appears once, and the quoted file name checks that a value may
// hold a space.
TEST(Liftool, MakeThenListRoundTripsEveryField) {
  TempDir dir;
  dir.Write("boot.bin", "BOOT");
  dir.Write("main image.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  dir.Write("notes.txt", "hi");
  dir.Write("lib.manifest",
            "# every field once\n"
            "library K100\n"
            "version 0x00010200\n"
            "entry boot file=boot.bin flash=0x0 revision=5.3.12 high=16 date=2003-05-14 "
            "checksum=0xDEADBEEF\n"
            "entry main file=\"main image.bin\" flash=0x10000 revision=5.1.7 high=32 "
            "date=2003-12-31\n"
            "entry identity values=0xF1FF,0xF0FF\n"
            "entry comment file=notes.txt\n");
  // A checksum of its own makes a file wrong on purpose.
  const ProcessResult made =
      Liftool({"make", "--allow-faults", "out.lif", dir / "lib.manifest"}, dir);
  // Streaming the output on failure shows the tool's own error text.
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // --allow-faults lets the file be written although boot's checksum=0xDEADBEEF differs from its
  // byte sum, and the tool counts that one override.
  EXPECT_TRUE(
      made.output.ends_with("Wrote out.lif: 210 bytes, 5 directory entries.\n"
                            "Made with --allow-faults: it stores 1 value of the "
                            "manifest's own.\n"))
      << made.output;

  // Listing the same file reads back what make wrote.
  const ProcessResult listed = Liftool({"list", "out.lif"}, dir);
  EXPECT_EQ(listed.exitCode, 0);
  // The main entry is printed twice, once in directory order and once more after "Found main", so
  // the block is shared. Checksum 0x24 is the byte sum 1+2+…+8 = 36.
  const char* mainBlock =
      "Board:          (main    )\n"
      "Offset:         0x000000a4\n"
      "Length:         0x00000008 - 8\n"
      "Flash Addr:     0x00010000\n"
      "Checksum:       0x00000024\n"
      "Revision:       5.1.7 - 32\n"
      "Date:           12/31/2003\n";
  // Layout: a 0x20-byte header, then 5 entries of 32 bytes (160 bytes), then 18 data bytes
  // (4+8+4+2) from 0xc0. Entry offsets count from the directory start: boot 0xa0, main 0xa4,
  // identity 0xac (0xa4+8), comment 0xb0, and EOD 0xb2 after the last byte. Checksums are byte
  // sums, e.g. identity F1+FF+F0+FF = 0x3df and "hi" 0x68+0x69 = 0xd1. Entries without a revision
  // or date print 0.0.0 - 0 and 0/0/0.
  EXPECT_EQ(listed.output, std::string("LIF is for a Korval 100\n"
                                       "Magic:          (LIF )\n"
                                       "Version:        0x00010200\n"
                                       "Library Name:   K100    \n"
                                       "Directory:      0x00000020 - 160 (5)\n"
                                       "Filedata:       0x000000c0 - 18\n"
                                       "-----\n"
                                       "Board:          (boot    )\n"
                                       "Offset:         0x000000a0\n"
                                       "Length:         0x00000004 - 4\n"
                                       "Flash Addr:     0x00000000\n"
                                       "Checksum:       0xdeadbeef\n"
                                       "Revision:       5.3.12 - 16\n"
                                       "Date:           5/14/2003\n"
                                       "Note:           the stored checksum 0xdeadbeef is not "
                                       "the byte sum of the data (0x00000134); download does not "
                                       "use it (the format does not say how it is made).\n"
                                       "-----\n") +
                               mainBlock +
                               "-----\n"
                               "Board:          (identity)\n"
                               "Offset:         0x000000ac\n"
                               "Length:         0x00000004 - 4\n"
                               "Flash Addr:     0x00000000\n"
                               "Checksum:       0x000003df\n"
                               "Revision:       0.0.0 - 0\n"
                               "Date:           0/0/0\n"
                               "-----\n"
                               "Board:          (comment )\n"
                               "Offset:         0x000000b0\n"
                               "Length:         0x00000002 - 2\n"
                               "Flash Addr:     0x00000000\n"
                               "Checksum:       0x000000d1\n"
                               "Revision:       0.0.0 - 0\n"
                               "Date:           0/0/0\n"
                               "-----\n"
                               "Board:          (EOD     )\n"
                               "Offset:         0x000000b2\n"
                               "Length:         0x00000000 - 0\n"
                               "Flash Addr:     0x00000000\n"
                               "Checksum:       0x00000000\n"
                               "Revision:       0.0.0 - 0\n"
                               "Date:           0/0/0\n"
                               "=====\n"
                               "Found main\n" +
                               mainBlock);
  // The data went where the directory says.
  const std::string lif = dir.Read("out.lif");
  // 210 = 32 header + 160 directory + 18 data.
  EXPECT_EQ(lif.size(), 210u);
  // A file offset is 0x20 plus the directory offset; 0x20+0xa0 = 0xc0, the Filedata start.
  EXPECT_EQ(lif.substr(0x20 + 0xa0, 4), "BOOT");
  // Each identity value is stored as two bytes, high byte first.
  EXPECT_EQ(lif.substr(0x20 + 0xac, 4), "\xF1\xFF\xF0\xFF");
  EXPECT_EQ(lif.substr(0x20 + 0xb0, 2), "hi");
}

// Bad commands, arguments and files all exit with 1 and start their output with an Error line.
TEST(Liftool, RefusesWhatItCannotDoWithExitCode1) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> input;
    // Only this prefix is compared, so a usage text that follows may change without breaking the
    // case.
    std::string start;  // of what it says
  };
  const Case cases[] = {
      {{}, std::nullopt, "Error: No command given.\nUsage: liftool list FILE\n"},
      {{"list"}, std::nullopt, "Error: Wrong number of arguments for list.\nUsage:"},
      {{"copy", "a"}, std::nullopt, "Error: Unknown command (copy).\nUsage:"},
      {{"list", "missing.lif"},
       std::nullopt,
       "Error: Cannot read LIF file (missing.lif): No such file or directory\n"},
      {{"make", "out.lif", "-"},
       "library K100\nentry main file=none.bin\n",
       "Error: Manifest (-), line 2: file (none.bin): No such file or directory.\n"},
      {{"make", "no/such/dir/out.lif", "-"},
       "entry identity values=0xF1FF\nentry main file=M.img revision=5.3.12\n",
       "Error: Cannot write LIF file (no/such/dir/out.lif): No such file or directory\n"},
  };
  // The image exists so that the last case's manifest reads cleanly and its only failure is the
  // missing output directory.
  dir.Write("M.img", AsText(ApplicationImage('M', "5.03.0012")));
  for (const Case& c : cases) {
    const ProcessResult result = Liftool(c.args, dir, c.input);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // substr clips to the output's length, so a shorter output simply fails the comparison.
    EXPECT_EQ(result.output.substr(0, c.start.size()), c.start);
  }
  // The failing make cases must not leave a partial output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.lif"));
  // --help prints the usage as a success; 25 is the length of its first line, newline included.
  const ProcessResult help = Liftool({"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.substr(0, 25), "Usage: liftool list FILE\n");
}

// Files are read as download reads them: nothing but a regular file, and not one that another
// program holds locked. None of these may keep the tool waiting (a FIFO without a writer would).
TEST(Liftool, ReadsAndWritesOnlyRegularFilesNotHeldByAnotherProgram) {
  TempDir dir;
  // No writer ever opens this FIFO, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  WriteGoodManifest(dir, "lib.manifest");
  dir.Write("held.lif", "LIF ");
  // O_CLOEXEC keeps this descriptor out of the spawned tool, so the lock belongs to the test
  // process alone.
  const int held = open((dir / "held.lif").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // LOCK_NB makes a failure show at once instead of blocking the test. The lock is held until the
  // close below, across every case.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  // The same explanation follows each use of the FIFO, whether it is read as LIF, read as manifest
  // or written as LIF.
  const std::string fifo =
      "Not a regular file but a FIFO (named pipe): only regular files are used.\n";
  // The whole output is compared here, not a prefix: each refusal is a single line.
  const struct {
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {{"list", "pipe"}, "Error: Cannot read LIF file (pipe): " + fifo},
      {{"list", "/dev/zero"},
       "Error: Cannot read LIF file (/dev/zero): Not a regular file but a device: only regular "
       "files are used.\n"},
      {{"list", "."}, "Error: Cannot read LIF file (.): Is a directory\n"},
      {{"list", "held.lif"},
       "Error: Cannot read LIF file (held.lif): The file is locked by another program.\n"},
      {{"make", "out.lif", "pipe"}, "Error: Cannot read manifest (pipe): " + fifo},
      {{"make", "pipe", "lib.manifest"}, "Error: Cannot write LIF file (pipe): " + fifo},
      {{"make", "held.lif", "lib.manifest"},
       "Error: Cannot write LIF file (held.lif): The file is locked by another program.\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = Liftool(c.args, dir);
    // A time-out would mean the tool waited on the FIFO or the lock instead of refusing. The
    // second argument labels the failing case.
    EXPECT_FALSE(result.timedOut) << c.args[1];
    EXPECT_EQ(result.exitCode, 1) << c.args[1];
    EXPECT_EQ(result.output, c.output);
  }
  // Closing the descriptor releases the lock.
  close(held);
  // The lock made the write refuse before anything touched the file's contents.
  EXPECT_EQ(dir.Read("held.lif"), "LIF ");  // a refused write leaves the file as it was
  // The case that writes out.lif failed on reading the manifest, so nothing was created.
  EXPECT_FALSE(std::filesystem::exists(dir / "out.lif"));
}

// A file that is not a valid LIF is listed all the same, then what is wrong with it is said and
// the exit code is 1.
TEST(Liftool, ListsAnInvalidFileThenSaysWhyAndEndsWith1) {
  TempDir dir;
  dir.Write("main.bin", "MAINCODE");
  const struct {
    const char* name;
    // An empty manifest selects the raw bytes branch below.
    std::string manifest;  // empty: the file holds `bytes` instead
    std::string bytes;
    std::string problems;  // the error lines after the listing
  } cases[] = {
      {"valid", "entry main file=main.bin\nentry identity values=0xF1FF\n", "", ""},
      {"unknown library", "library K9\nentry main file=main.bin\n", "",
       "Error: The LIF header names no known library type: it needs the magic (LIF ) and the "
       "library name K100 or K1000.\n"},
      {"short header", "", "LIF \x00\x00", ""},
      {"directory past the end", "directory-length 0x400\nentry main file=main.bin\n", "",
       "Error: The LIF directory reaches past the end of the file: 32 entries at file offset "
       "0x00000020, but the file holds 104 bytes.\n"},
      {"entry data past the end", "entry main file=main.bin length=0x100\n", "",
       "Error: The data of LIF entry (main    ) reaches past the end of the file: 256 bytes at "
       "file offset 0x00000060, but the file holds 104 bytes.\n"},
      {"identity record past the end", "entry identity values=0xF1FF offset=0x1000\n", "",
       "Error: The data of LIF entry (identity) reaches past the end of the file: 2 bytes at "
       "file offset 0x00001020, but the file holds 98 bytes.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The short-header case skips make entirely, since no manifest can produce a file that small.
    if (c.manifest.empty()) {
      dir.Write("x.lif", c.bytes);
    } else {
      dir.Write("x.manifest", c.manifest);
      // --allow-faults lets make write these deliberately broken files, e.g. directory-length
      // 0x400, which is 32 entries of 32 bytes, in a file of only 104 bytes (32 + 2×32 + 8).
      ASSERT_EQ(Liftool({"make", "--allow-faults", "x.lif", dir / "x.manifest"}, dir).exitCode, 0);
    }
    const ProcessResult result = Liftool({"list", "x.lif"}, dir);
    // Every case, valid or not, must still print the header listing.
    const std::string magicLine = "Magic:          (";
    ASSERT_NE(result.output.find(magicLine), std::string::npos) << result.output;
    // The valid case is told apart by its name alone.
    const bool valid = std::string(c.name) == "valid";
    EXPECT_EQ(result.exitCode, valid ? 0 : 1) << result.output;
    if (valid) {
      EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
    } else if (!c.problems.empty()) {
      // Offsets in these messages are file offsets: 0x60 = 0x20 + 2×32, and 0x1020 = 0x20 + offset
      // 0x1000. The file holds 98 bytes = 32 + 64 + 2.
      EXPECT_TRUE(result.output.ends_with(c.problems + "Error: (x.lif) is not a valid LIF file.\n"))
          << result.output;
      // The listing comes first.
      EXPECT_LT(result.output.find(magicLine), result.output.find("Error"));
    } else {
      // With no specific problem lines expected, only the closing verdict is checked.
      EXPECT_TRUE(result.output.ends_with("Error: (x.lif) is not a valid LIF file.\n"))
          << result.output;
    }
  }
}

TEST(Liftool, ListsOnlyWhatADownloadReadsOfALongerFile) {
  TempDir dir;
  WriteGoodManifest(dir, "x.manifest");
  ASSERT_EQ(Liftool({"make", "x.lif", dir / "x.manifest"}, dir).exitCode, 0);
  const std::string lif = dir.Read("x.lif");
  // Padding makes the file 1500001 bytes, one more than a download reads.
  dir.Write("long.lif", lif + std::string(1500000 - lif.size() + 1, '\0'));
  const ProcessResult exact = Liftool({"list", "x.lif"}, dir);
  const ProcessResult longer = Liftool({"list", "long.lif"}, dir);
  // Extra length is only noted, not treated as an error, so the exit code stays 0.
  EXPECT_EQ(longer.exitCode, 0) << longer.output;
  // The listing must match the unpadded file's exactly, followed by the note.
  EXPECT_EQ(longer.output,
            exact.output +
                "Note: LIF file (long.lif) is longer than the 1500000 bytes a download "
                "reads; only those are listed.\n");
}

// The file is replaced whole: a file that was there keeps its permissions, nothing else is left in
// the directory, and a link in its place is refused with what it leads to left alone.
TEST(Liftool, ReplacesTheFileWholeAndNeverThroughALink) {
  TempDir dir;
  WriteGoodManifest(dir, "lib.manifest");
  dir.Write("out.lif", "an older file");
  // A non-default mode on the old file shows whether the replacement keeps it.
  ASSERT_EQ(chmod((dir / "out.lif").c_str(), 0640), 0);
  const ProcessResult made = Liftool({"make", "out.lif", "lib.manifest"}, dir);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // Three entries: identity, main and the EOD the tool appends.
  EXPECT_EQ(made.output, "Wrote out.lif: 1154 bytes, 3 directory entries.\n");
  EXPECT_EQ(dir.Read("out.lif").size(), 1154u);
  struct stat info {};
  ASSERT_EQ(stat((dir / "out.lif").c_str(), &info), 0);
  // Only the permission bits are compared, not the file type bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // No temporary or backup file may be left beside the output.
  EXPECT_EQ(names, (std::vector<std::string>{"M.img", "lib.manifest", "out.lif"}));

  dir.Write("kept.lif", "kept");
  std::filesystem::create_symlink(dir / "kept.lif", dir / "link.lif");
  // The output name is a symlink whose target exists, so only the link itself can cause the
  // refusal.
  const ProcessResult linked = Liftool({"make", "link.lif", "lib.manifest"}, dir);
  EXPECT_EQ(linked.exitCode, 1);
  EXPECT_EQ(linked.output,
            "Error: Cannot write LIF file (link.lif): A symbolic link: it is never written "
            "through.\n");
  // The link's target keeps its contents.
  EXPECT_EQ(dir.Read("kept.lif"), "kept");

  // Another name of the manifest is the manifest.
  const ProcessResult self = Liftool({"make", "./lib.manifest", "lib.manifest"}, dir);
  EXPECT_EQ(self.exitCode, 1);
  EXPECT_EQ(self.output,
            "Error: LIF file (./lib.manifest) is the manifest (lib.manifest) itself; nothing was "
            "written.\n");
  // The refused make left the manifest's text as it was.
  EXPECT_EQ(dir.Read("lib.manifest"),
            "entry identity values=0xF1FF\nentry main file=M.img revision=5.3.12\n");
}

TEST(Liftool, TellsItsVersion) {
  TempDir dir;
  const ProcessResult version = Liftool({"--version"}, dir);
  EXPECT_EQ(version.exitCode, 0);
  // DL_PROJECT_VERSION comes from the build, so this follows the project version without editing
  // the test.
  EXPECT_EQ(version.output, std::string("liftool ") + DL_PROJECT_VERSION + "\n");
}

}  // namespace
}  // namespace dl::test
