// liftool.exe under Wine: the usage for /?, the version, check saying of a file what liftool says
// on Linux, and make replacing its file whole, never over its manifest, whatever name reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/library_images.h"
#include "support/process.h"
#include "wine/wine_run.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

// Runs liftool.exe through the Wine launcher with the given directory as its working directory,
// stopping it after 120 s.
ProcessResult LiftoolExe(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options = UnderWine(WindowsProgram("liftool"), args);
  options.workingDirectory = dir.path();
  options.timeout = 120s;
  return RunProcess(WineLauncher(), options);
}

// The Linux build runs directly from the same directory, so both programs resolve the same
// relative file names.
ProcessResult LiftoolOnLinux(const TempDir& dir, const std::vector<std::string>& args) {
  ProcessOptions options;
  options.args = args;
  options.workingDirectory = dir.path();
  return RunProcess(LiftoolBinary(), options);
}

// Windows' console line ends undone.
std::string WithoutCarriageReturns(std::string text) {
  // Removes every '\r', not only those before a '\n', so the Wine output compares with the Linux
  // output line for line.
  std::erase(text, '\r');
  return text;
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST(LiftoolUnderWine, AnswersSlashQuestionMarkWithItsUsageAndTellsItsVersion) {
  TempDir dir;
  const ProcessResult help = LiftoolExe(dir, {"/?"});
  EXPECT_EQ(help.exitCode, 0) << help.output;
  EXPECT_TRUE(WithoutCarriageReturns(help.output).starts_with("Usage: liftool list FILE\n"))
      << help.output;
  // The usage for /? must equal, byte for byte, what the Linux build prints for --help.
  EXPECT_EQ(WithoutCarriageReturns(help.output),
            WithoutCarriageReturns(LiftoolOnLinux(dir, {"--help"}).output));
  const ProcessResult version = LiftoolExe(dir, {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(WithoutCarriageReturns(version.output),
            WithoutCarriageReturns(LiftoolOnLinux(dir, {"--version"}).output));
}

TEST(LiftoolUnderWine, ChecksAndMakesAsOnLinuxAndReplacesTheFileWhole) {
  TempDir dir;
  dir.Write("M.img", AsText(ApplicationImage('M', "5.03.0011")));
  dir.Write("lib.manifest",
            "entry identity values=0xF1FF\nentry main file=M.img revision=5.3.12\n");

  // The same refusal, the same file made with the option, the same check of it.
  const ProcessResult refused = LiftoolExe(dir, {"make", "lib.lif", "lib.manifest"});
  // Without --allow-faults, make refuses with exit code 1. The Linux output is compared as it is,
  // since only the Windows side has CR LF line ends.
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(WithoutCarriageReturns(refused.output),
            LiftoolOnLinux(dir, {"make", "lib.lif", "lib.manifest"}).output);
  // linux.lif is the reference file, made by the Linux build from the same manifest.
  ASSERT_EQ(LiftoolOnLinux(dir, {"make", "--allow-faults", "linux.lif", "lib.manifest"}).exitCode,
            0);
  // lib.lif already exists with other contents, so matching linux.lif afterwards shows make
  // replaced the file whole.
  dir.Write("lib.lif", "an older file");
  const ProcessResult made = LiftoolExe(dir, {"make", "--allow-faults", "lib.lif", "lib.manifest"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(dir.Read("lib.lif"), dir.Read("linux.lif"));
  const ProcessResult checked = LiftoolExe(dir, {"check", "lib.lif"});
  // Checking the file made with faults allowed exits 1, as it does on Linux.
  EXPECT_EQ(checked.exitCode, 1);
  EXPECT_EQ(WithoutCarriageReturns(checked.output),
            LiftoolOnLinux(dir, {"check", "lib.lif"}).output);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives no set order, so the names are sorted first; exactly these four must
  // remain, and make leaves no other file behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"M.img", "lib.lif", "lib.manifest", "linux.lif"}));

  // Names differ in case on Windows and reach the same file.
  const ProcessResult self = LiftoolExe(dir, {"make", "LIB.MANIFEST", "lib.manifest"});
  // On Windows, LIB.MANIFEST and lib.manifest name the same file, so make must refuse with exit
  // code 1.
  EXPECT_EQ(self.exitCode, 1);
  EXPECT_EQ(WithoutCarriageReturns(self.output),
            "Error: LIF file (LIB.MANIFEST) is the manifest (lib.manifest) itself; nothing was "
            "written.\n");
  // The manifest must still hold exactly the text written at the start.
  EXPECT_EQ(dir.Read("lib.manifest"),
            "entry identity values=0xF1FF\nentry main file=M.img revision=5.3.12\n");
}

}  // namespace
}  // namespace dl::test
