// The built program against files that are not what they seem: a log file name that is a symbolic
// link (to a file, or to nothing), the log file's permissions, and own images that are missing, a
// FIFO or a device. Each is settled before the serial port is opened; the port named here does not
// exist, so a run that got as far as the port would say so.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "support/process.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

const std::string kPausePrompt = "Press Enter/Return Key to Exit Program\n";

ProcessOptions In(const TempDir& dir, std::vector<std::string> args) {
  ProcessOptions options;
  options.args = std::move(args);
  options.workingDirectory = dir.path();
  options.env = {{"DOWNLOAD_COM1", dir / "no-such-port"}};
  options.timeout = 10s;
  return options;
}

ProcessResult RunDownloadIn(const TempDir& dir, std::vector<std::string> args) {
  return RunProcess(DownloadBinary(), In(dir, std::move(args)));
}

std::string Directory(const TempDir& dir) {
  return std::filesystem::canonical(dir.path()).string();
}

std::string LogRefused(const TempDir& dir) {
  return "Cannot create download output file (" + Directory(dir) +
         "/DL_ApplOutput.txt).\n"
         "Could not create output file, check permissions.\n"
         "A symbolic link: it is never written through.\n"
         "Error: DL_ApplOutput.txt is not a regular file here; remove it, or run without the 'O' "
         "option.\n" +
         kPausePrompt;
}

// A symbolic link where the log file goes, to a file someone else cares about or to nothing: the
// run is refused, the link stays, and what it leads to is as it was (or still not there).
TEST(LogFile, ASymbolicLinkInItsPlaceIsRefusedAndWhatItLeadsToIsLeftAlone) {
  const struct {
    const char* name;
    std::optional<std::string> target;  // what the link leads to holds; none: nothing is there
  } cases[] = {{"to a file", "a file someone else cares about"}, {"dangling", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.target) dir.Write("target.txt", *c.target);
    ASSERT_EQ(symlink("target.txt", (dir / "DL_ApplOutput.txt").c_str()), 0);
    const ProcessResult result = RunDownloadIn(dir, {"/O", "/F", "lib.lif", "/M"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.output.ends_with(LogRefused(dir))) << result.output;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "DL_ApplOutput.txt"));
    if (c.target) {
      EXPECT_EQ(dir.Read("target.txt"), *c.target);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir / "target.txt"));
    }
  }
}

TEST(LogFile, IsCreatedWithTheUsersUmask) {
  TempDir dir;
  ProcessOptions options = In(dir, {"-c", "umask 027; exec '" + DownloadBinary() + "' /O /Z"});
  const ProcessResult result = RunProcess("/bin/sh", options);
  EXPECT_EQ(result.exitCode, 1) << result.output;
  struct stat info {};
  ASSERT_EQ(lstat((dir / "DL_ApplOutput.txt").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

struct OwnImage {
  const char* name;
  std::string setUp;  // "missing", "fifo"
  std::string argument;
  std::string message;
};

void PrintTo(const OwnImage& c, std::ostream* out) {
  *out << c.name;
}

class OwnImageBeforeThePort : public testing::TestWithParam<OwnImage> {};

TEST_P(OwnImageBeforeThePort, EndsTheRunWithOneBeforeTheLibraryIsAskedAnything) {
  const OwnImage& c = GetParam();
  TempDir dir;
  if (c.setUp == "fifo") {
    ASSERT_EQ(mkfifo((dir / "sled.img").c_str(), 0600), 0);
  }
  const ProcessResult result = RunDownloadIn(dir, {c.argument, "/O"});
  // A run that opened the FIFO to read it would wait for a writer that never comes, until the
  // test cuts it off: it ended by itself, with the message.
  EXPECT_FALSE(result.timedOut) << "waited on the file";
  EXPECT_EQ(result.exitCode, 1);
  std::string message = c.message;
  if (const std::size_t at = message.find("DIR"); at != std::string::npos)
    message.replace(at, 3, Directory(dir));
  EXPECT_TRUE(result.output.ends_with(message)) << result.output;
  EXPECT_EQ(result.output.find("Attempting to get Library's Info..."), std::string::npos);
  EXPECT_EQ(result.output.find("Error opening port"), std::string::npos);
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OwnImageBeforeThePort,
    testing::Values(OwnImage{"Missing", "missing", "/S1sled.img",
                             "Error opening (DIR/sled.img), Error: 2\nNo such file or directory\n"},
                    OwnImage{"Fifo", "fifo", "/S1sled.img",
                             "Error opening (DIR/sled.img)\n"
                             "Not a regular file but a FIFO (named pipe): only regular files are "
                             "used.\n"},
                    OwnImage{"Device", "", "/S1/dev/zero",
                             "Error opening (/dev/zero)\n"
                             "Not a regular file but a device: only regular files are used.\n"}),
    [](const testing::TestParamInfo<OwnImage>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dl::test
