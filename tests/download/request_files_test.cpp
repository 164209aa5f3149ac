// The files of a run: every one is looked at before the port is opened, so that a missing or
// unusable file ends the run before the library is touched; a file that goes away during the run
// fails only its own request. And the log file, which is never written through a link.
#include <gtest/gtest.h>

#include "library_run.h"

namespace dl::test {
namespace {

struct UnusableFile {
  const char* name;
  std::vector<std::string> args;
  // The set-up is matched by exact string; any other value leaves every file usable.
  std::string setUp;  // which file is unusable, and how: "missing", "fifo", "device", "empty"
  // The file name the set-up is applied to.
  std::string file;
  // The whole output LibraryRun::Run returns for the run.
  std::string output;
};

void PrintTo(const UnusableFile& c, std::ostream* out) {
  *out << c.name;
}

class FileBeforeThePort : public testing::TestWithParam<UnusableFile> {};

// Each case makes one file unusable and expects exit code 1 and the exact message. The port is
// never opened and nothing is written. Even with /O the log stays empty, because the check comes
// before anything is sent.
TEST_P(FileBeforeThePort, EndsTheRunWithOneBeforeTheLibraryIsContacted) {
  const UnusableFile& c = GetParam();
  LibraryRun run;
  run.fake.files.files["s1.img"] = ApplicationImage('S', "7.00.0001", 0xFFFF, 1);
  // A FIFO or device failure prints the platform's text under the file name, not the "Error: 2"
  // form a missing file gets.
  run.fake.system.errorTexts[platform::kErrorFifo] = "A FIFO.";
  run.fake.system.errorTexts[platform::kErrorDevice] = "A device.";
  if (c.setUp == "missing") run.fake.files.files.erase(c.file);
  if (c.setUp == "fifo") run.fake.files.readFailures[c.file] = platform::kErrorFifo;
  if (c.setUp == "device") run.fake.files.readFailures[c.file] = platform::kErrorDevice;
  if (c.setUp == "empty") run.fake.files.files[c.file].clear();

  const ProgramResult result = run.Run(c.args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.fake.serial.written, "");
  EXPECT_EQ(run.Log(), "");
}

// A missing file is found wherever it stands on the command line. An empty image gives two lines:
// why its content is refused, then that the file cannot be used.
INSTANTIATE_TEST_SUITE_P(
    Files, FileBeforeThePort,
    testing::Values(
        UnusableFile{"MissingOwnImageAfterAGoodLif",
                     {"/F", "lib.lif", "/M", "/S1s1.img", "/O"},
                     "missing",
                     "s1.img",
                     "Error opening (/work/s1.img), Error: 2\nNo such file or directory\n"},
        UnusableFile{"MissingLifWithAnOwnImage",
                     {"/F", "lib.lif", "/S1s1.img", "/M", "/O"},
                     "missing",
                     "lib.lif",
                     "Error opening (/work/lib.lif), Error: 2\nNo such file or directory\n"},
        UnusableFile{"FifoAsOwnImage",
                     {"/S1s1.img", "/O"},
                     "fifo",
                     "s1.img",
                     "Error opening (/work/s1.img)\nA FIFO.\n"},
        UnusableFile{"DeviceAsOwnImage",
                     {"/F", "lib.lif", "/M", "/S2s1.img", "/O"},
                     "device",
                     "s1.img",
                     "Error opening (/work/s1.img)\nA device.\n"},
        UnusableFile{"EmptyOwnImage",
                     {"/S1s1.img", "/O"},
                     "empty",
                     "s1.img",
                     "Error: The image file is empty; there is nothing to download.\n"
                     "Error: The image file (s1.img) cannot be used; nothing was started.\n"}),
    [](const testing::TestParamInfo<UnusableFile>& info) { return std::string(info.param.name); });

TEST(FileDuringTheRun, AnOwnImageThatGoesAwayFailsItsRequestAndTheRunGoesOn) {
  LibraryRun run;
  run.fake.files.files["s1.img"] = ApplicationImage('S', "7.00.0001", 0xFFFF, 1);
  // The check before the port uses the one read it has, so the request's own read fails with error
  // 2.
  run.fake.files.readsLeft["s1.img"] = 1;  // there when the run begins, gone at its request
  const ProgramResult result = run.Run({"/S1s1.img", "/F", "lib.lif", "/D", "/O"});
  // A skipped request makes the exit code 2, while D is still written and the run reaches the Run
  // command.
  EXPECT_EQ(result.exitCode, 2) << result.output;
  EXPECT_NE(result.output.find("-------------------------------------\n"
                               "Error opening (/work/s1.img), Error: 2\n"
                               "No such file or directory\n"
                               "Error: Skipping board 'S1': its file could not be read.\n"
                               "COMMAND: Application Download[lib.lif] -> Board 'D'\n"),
            std::string::npos)
      << result.output;
  EXPECT_TRUE(
      result.output.ends_with("COMMAND: Application Download[lib.lif] -> Board 'D'\r\n"
                              "\r\nIssuing Run command.\n"))
      << result.output;
  // The log records S1 as failed, yet no command ever reached S1.
  EXPECT_TRUE(
      run.Log().starts_with("COMMAND: Application Download[s1.img] -> Board 'S1' failed.\r\n"))
      << run.Log();
  EXPECT_TRUE(run.CommandsTo("S1").empty());
  EXPECT_EQ(run.Version({'D', 0}), "5.03.0012");
}

TEST(FileDuringTheRun, AnAllSledsRequestFailsForEverySled) {
  LibraryRun run;
  run.fake.files.files["s.img"] = ApplicationImage('S', "7.00.0001", 0xFFFF, 1);
  // /S0 stands for every sled, and each sled's request reads the file again, so all six fail: six
  // skip messages and six failed lines in the log.
  run.fake.files.readsLeft["s.img"] = 1;
  const ProgramResult result = run.Run({"/S0s.img", "/O"});
  EXPECT_EQ(result.exitCode, 2) << result.output;
  EXPECT_EQ(Occurrences(result.output, "Error: Skipping board 'S"), 6u);
  for (int sled = 1; sled <= 6; ++sled) {
    EXPECT_NE(run.Log().find("COMMAND: Application Download[s.img] -> Board 'S" +
                             std::to_string(sled) + "' failed.\r\n"),
              std::string::npos)
        << sled;
  }
}

// The error the fake returns when the log is created, and the text the platform gives for it.
struct RefusedLog {
  const char* name;
  std::uint32_t error;
  std::string reason;
};

void PrintTo(const RefusedLog& c, std::ostream* out) {
  *out << c.name;
}

class LogInAnotherFilesPlace : public testing::TestWithParam<RefusedLog> {};

// A link (dangling or not) or a special file where the log goes: the run stops before the port.
TEST_P(LogInAnotherFilesPlace, EndsTheRunWithOneAndSaysWhy) {
  LibraryRun run;
  // Creating the log fails with the case's error. The output then gives the two creation lines and
  // the platform's reason. The not-regular-file error and the pause prompt follow, and nothing is
  // written.
  run.fake.files.createFailures["DL_ApplOutput.txt"] = GetParam().error;
  run.fake.system.errorTexts[GetParam().error] = GetParam().reason;
  const ProgramResult result = run.Run({"/O", "/F", "lib.lif"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Cannot create download output file (/work/DL_ApplOutput.txt).\n"
            "Could not create output file, check permissions.\n" +
                GetParam().reason +
                "\nError: DL_ApplOutput.txt is not a regular file here; remove it, or run "
                "without the 'O' option.\n" +
                std::string(kPausePrompt));
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_FALSE(run.fake.files.written.contains("DL_ApplOutput.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, LogInAnotherFilesPlace,
    testing::Values(RefusedLog{"SymbolicLink", platform::kErrorSymbolicLink, "A link."},
                    RefusedLog{"Fifo", platform::kErrorFifo, "A FIFO."},
                    RefusedLog{"Device", platform::kErrorDevice, "A device."}),
    [](const testing::TestParamInfo<RefusedLog>& info) { return std::string(info.param.name); });

// A link to a file that is there: the log waits for the whole command line, and is refused then
// just as at the option, with the pause of a command-line error; the file it leads to is left
// alone.
TEST(LogFile, ALinkToAFileInItsPlaceIsRefusedOnceTheCommandLineIsRead) {
  LibraryRun run;
  run.fake.files.written["victim.txt"] = "a file someone else cares about";
  // The log's name reaches victim.txt, and creating victim.txt fails as a link; the refusal
  // matches the one at the option, and victim.txt keeps every byte.
  run.fake.files.sameFileAs["DL_ApplOutput.txt"] = "victim.txt";
  run.fake.files.createFailures["victim.txt"] = platform::kErrorSymbolicLink;
  run.fake.system.errorTexts[platform::kErrorSymbolicLink] = "A link.";
  const ProgramResult result = run.Run({"/O", "/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Cannot create download output file (/work/DL_ApplOutput.txt).\n"
            "Could not create output file, check permissions.\n"
            "A link.\n"
            "Error: DL_ApplOutput.txt is not a regular file here; remove it, or run without the "
            "'O' option.\n" +
                std::string(kPausePrompt));
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.fake.files.written["victim.txt"], "a file someone else cares about");
}

TEST(LogFile, WithoutPermissionTheRunStillGoesOnWithoutIt) {
  LibraryRun run;
  // A plain refusal is reported but does not stop the run, which ends with 0, unlike a link, FIFO
  // or device, which end it with 1.
  run.fake.files.refused.insert("DL_ApplOutput.txt");
  const ProgramResult result = run.Run({"/O", "/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(
      result.output.starts_with("Cannot create download output file (/work/DL_ApplOutput.txt).\n"
                                "Could not create output file, check permissions.\n"
                                "Attempting to get Library's Info...\n"))
      << result.output;
}

}  // namespace
}  // namespace dl::test
