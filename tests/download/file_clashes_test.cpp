// The files a run writes and the files it reads, compared as the system knows them: a trace or log
// file that is the LIF, an own image or each other by any other name ends the run with exit code 1
// before anything is created or emptied and before the port is opened; a log file that was there
// already is emptied only once the whole command line has been read.
#include <gtest/gtest.h>

#include "library_run.h"

namespace dl::test {
namespace {

const std::string kLog = "DL_ApplOutput.txt";

struct Clash {
  const char* name;
  std::vector<std::string> args;
  std::string trace;                              // DOWNLOAD_TRACE, when set
  std::map<std::string, std::string> sameFileAs;  // another name: the file it reaches
  std::string kept;                               // the file that must keep every byte
  std::string message;
};

void PrintTo(const Clash& c, std::ostream* out) {
  *out << c.name;
}

class FileClash : public testing::TestWithParam<Clash> {};

TEST_P(FileClash, EndsTheRunWithOneAndTheFileKeepsEveryByte) {
  const Clash& c = GetParam();
  LibraryRun run;
  const std::vector<std::uint8_t> image = ApplicationImage('S', "7.00.0001", 0xFFFF, 1);
  run.fake.files.files["sled.img"] = image;
  run.fake.files.files[kLog] = image;  // an image that happens to have the log file's name
  if (!c.trace.empty()) run.fake.system.environment["DOWNLOAD_TRACE"] = c.trace;
  run.fake.files.sameFileAs = c.sameFileAs;
  const std::vector<std::uint8_t> before = run.fake.files.files[c.kept];

  const ProgramResult result = run.Run(c.args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output, c.message);
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.fake.files.files[c.kept], before);
  EXPECT_FALSE(run.fake.files.written.contains(c.kept)) << "created or emptied";
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileClash,
    testing::Values(
        Clash{"TraceIsTheLifByItsName",
              {"/F", "lib.lif", "/M"},
              "lib.lif",
              {},
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file lib.lif, which is the LIF file lib.lif that "
              "this run reads; name another file for the trace.\n"},
        Clash{"TraceIsTheLifInTheCurrentDirectory",
              {"/F", "lib.lif", "/M"},
              "./lib.lif",
              {{"./lib.lif", "lib.lif"}},
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file ./lib.lif, which is the LIF file lib.lif that "
              "this run reads; name another file for the trace.\n"},
        Clash{"TraceIsTheLifByAHardLink",
              {"/M", "/F", "lib.lif"},
              "/work/copy.lif",
              {{"/work/copy.lif", "lib.lif"}},
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file /work/copy.lif, which is the LIF file lib.lif "
              "that this run reads; name another file for the trace.\n"},
        Clash{"TraceIsTheLifThroughDotDot",
              {"/F", "sub/../lib.lif"},
              "lib.lif",
              {{"sub/../lib.lif", "lib.lif"}},
              "lib.lif",
              "Error: DOWNLOAD_TRACE names the file lib.lif, which is the LIF file sub/../lib.lif "
              "that this run reads; name another file for the trace.\n"},
        Clash{"TraceIsAnOwnImage",
              {"/S1sled.img"},
              "/work/sled.img",
              {{"/work/sled.img", "sled.img"}},
              "sled.img",
              "Error: DOWNLOAD_TRACE names the file /work/sled.img, which is the image file "
              "sled.img that this run reads; name another file for the trace.\n"},
        Clash{"LogIsAnOwnImageNamedBefore",
              {"/S1" + kLog, "/O"},
              "",
              {},
              kLog,
              "Error: The log file DL_ApplOutput.txt of the 'O' option is the image file "
              "DL_ApplOutput.txt that this run reads; run from another directory, or without the "
              "'O' option.\n"},
        Clash{"LogIsAnOwnImageNamedAfter",
              {"/O", "/S1" + kLog},
              "",
              {},
              kLog,
              "Error: The log file DL_ApplOutput.txt of the 'O' option is the image file "
              "DL_ApplOutput.txt that this run reads; run from another directory, or without the "
              "'O' option.\n"},
        Clash{"LogIsTheLifByAnotherName",
              {"/o", "/F", "../work/DL_ApplOutput.txt.lif", "/M"},
              "",
              {{"../work/DL_ApplOutput.txt.lif", kLog}},
              kLog,
              "Error: The log file DL_ApplOutput.txt of the 'O' option is the LIF file "
              "../work/DL_ApplOutput.txt.lif that this run reads; run from another directory, or "
              "without the 'O' option.\n"},
        Clash{"TraceIsTheLogBeforeItIsEmptied",
              {"/F", "lib.lif", "/O"},
              "./DL_ApplOutput.txt",
              {{"./DL_ApplOutput.txt", kLog}},
              kLog,
              "Error: DOWNLOAD_TRACE names the file ./DL_ApplOutput.txt, which is the log file "
              "DL_ApplOutput.txt of the 'O' option; name another file for the trace.\n"}),
    [](const testing::TestParamInfo<Clash>& info) { return std::string(info.param.name); });

// A log file made new by this run is no file it reads, but the trace may still name it.
TEST(FileClash, TraceIsTheNewLogFile) {
  LibraryRun run;
  run.fake.system.environment["DOWNLOAD_TRACE"] = "./" + kLog;
  run.fake.files.sameFileAs["./" + kLog] = kLog;
  const ProgramResult result = run.Run({"/O", "/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.output,
            "Error: DOWNLOAD_TRACE names the file ./DL_ApplOutput.txt, which is the log file "
            "DL_ApplOutput.txt of the 'O' option; name another file for the trace.\n");
  EXPECT_EQ(run.fake.serial.opens, 0);
  EXPECT_EQ(run.Log(), "");
}

// Files that are not the same file by any name pass, whatever their names look like.
TEST(FileClash, LooksAtFilesNotAtNames) {
  LibraryRun run;
  run.fake.system.environment["DOWNLOAD_TRACE"] = "lib.lif.trace";
  run.fake.files.written["lib.lif.trace"] = "an old trace";
  const ProgramResult result = run.Run({"/F", "lib.lif", "/M", "/O"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(run.fake.files.written["lib.lif.trace"].starts_with("# download wire trace"));
}

TEST(LogFileWaits, AnExistingLogIsLeftAsItIsWhenTheCommandLineIsRefused) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/O", "/Z"}, {"/O", "/?"}, {"/O", "/C257"}}) {
    LibraryRun run;
    run.fake.files.written[kLog] = "the last run's log";
    const ProgramResult result = run.Run(args);
    EXPECT_NE(result.exitCode, 2) << args[1];
    EXPECT_EQ(run.Log(), "the last run's log") << args[1];
    EXPECT_FALSE(run.fake.files.open.contains(kLog));
  }
}

TEST(LogFileWaits, AnExistingLogIsEmptiedOnceTheCommandLineIsReadAndHoldsThisRun) {
  LibraryRun run;
  run.fake.files.written[kLog] = "the last run's log";
  const ProgramResult result = run.Run({"/O", "/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(run.Log(),
            "\r\nAll Commands Complete\r\n\r\nCommand Summary\r\n---------------\r\n\r\n"
            "COMMAND: Application Download[lib.lif] -> Board 'M'\r\n\r\n");
}

TEST(LogFileWaits, ANewLogIsCreatedWhenTheOptionIsRead) {
  LibraryRun run;
  const ProgramResult result = run.Run({"/O", "/Z"});
  EXPECT_EQ(result.exitCode, 1);
  ASSERT_TRUE(run.fake.files.written.contains(kLog));
  EXPECT_EQ(run.Log(), "");
}

// As with a file the first O holds: the second O is refused, the run goes on without a log, and
// the file is left as it was.
TEST(LogFileWaits, ASecondLogOptionIsRefusedWhileTheFirstWaits) {
  LibraryRun run;
  run.fake.files.written[kLog] = "the last run's log";
  const ProgramResult result = run.Run({"/O", "/o", "/F", "lib.lif", "/M"});
  EXPECT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(result.output.starts_with("Cannot create download output file (/work/" + kLog +
                                        ").\nCould not create output file, check permissions.\n"
                                        "Attempting to get Library's Info...\n"))
      << result.output;
  EXPECT_EQ(run.Log(), "the last run's log");
}

}  // namespace
}  // namespace dl::test
