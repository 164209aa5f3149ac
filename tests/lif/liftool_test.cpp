// The built liftool: a file made from a manifest lists every field the manifest gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/process.h"

namespace dl::test {
namespace {

ProcessResult Liftool(std::vector<std::string> args, const TempDir& dir,
                      std::optional<std::string> input = std::nullopt) {
  ProcessOptions options;
  options.args = std::move(args);
  options.workingDirectory = dir.path();
  options.stdinText = std::move(input);
  options.timeout = std::chrono::seconds(20);
  return RunProcess(LiftoolBinary(), options);
}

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
  const ProcessResult made = Liftool({"make", "out.lif", dir / "lib.manifest"}, dir);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(made.output, "Wrote out.lif: 210 bytes, 5 directory entries.\n");

  const ProcessResult listed = Liftool({"list", "out.lif"}, dir);
  EXPECT_EQ(listed.exitCode, 0);
  const char* mainBlock =
      "Board:          (main    )\n"
      "Offset:         0x000000a4\n"
      "Length:         0x00000008 - 8\n"
      "Flash Addr:     0x00010000\n"
      "Checksum:       0x00000024\n"
      "Revision:       5.1.7 - 32\n"
      "Date:           12/31/2003\n";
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
  EXPECT_EQ(lif.size(), 210u);
  EXPECT_EQ(lif.substr(0x20 + 0xa0, 4), "BOOT");
  EXPECT_EQ(lif.substr(0x20 + 0xac, 4), "\xF1\xFF\xF0\xFF");
  EXPECT_EQ(lif.substr(0x20 + 0xb0, 2), "hi");
}

TEST(Liftool, RefusesWhatItCannotDoWithExitCode1) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> input;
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
       "entry main\n",
       "Error: Cannot write LIF file (no/such/dir/out.lif): No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = Liftool(c.args, dir, c.input);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_EQ(result.output.substr(0, c.start.size()), c.start);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.lif"));
  const ProcessResult help = Liftool({"--help"}, dir);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.output.substr(0, 25), "Usage: liftool list FILE\n");
}

}  // namespace
}  // namespace dl::test
