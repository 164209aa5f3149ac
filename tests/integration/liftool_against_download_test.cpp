// liftool's make and check against what download does with the same file in the simulated library
// on a pseudo-terminal. For each family of rules a manifest breaks one: make refuses it at its
// line, makes it with --allow-faults, check tells it, and the download then does what check said
// it would, in its own words and by libsim's report of what the boards hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/library_files.h"
#include "support/library_session.h"
#include "support/occurrences.h"

namespace dl::test {
namespace {

using namespace std::chrono_literals;

ProcessResult Liftool(const TempDir& dir, std::vector<std::string> args) {
  ProcessOptions options;
  options.args = std::move(args);
  options.workingDirectory = dir.path();
  options.timeout = 20s;
  return RunProcess(LiftoolBinary(), options);
}

// The images the manifests name, written into `dir`.
void WriteImages(const TempDir& dir) {
  dir.Write("M.img", AsText(ApplicationImage('M', "5.03.0012")));
  dir.Write("M11.img", AsText(ApplicationImage('M', "5.03.0011", 0xFFFF, 3)));
  dir.Write("D.img", AsText(ApplicationImage('D', "5.03.0012", 0xFFFF, 4)));
  dir.Write("P.img", AsText(ApplicationImage('P', "5.03.0012", 0xFFFF, 5)));
}

// What liftool said of a manifest that breaks a rule: make refused it, made it with the option,
// and check told of it.
struct Verdicts {
  ProcessResult refused;
  ProcessResult made;
  ProcessResult checked;
};

Verdicts MakeAndCheck(const TempDir& dir, const std::string& lif, const std::string& manifest) {
  dir.Write(lif + ".manifest", manifest);
  Verdicts v;
  v.refused = Liftool(dir, {"make", lif, lif + ".manifest"});
  v.made = Liftool(dir, {"make", "--allow-faults", lif, lif + ".manifest"});
  v.checked = Liftool(dir, {"check", lif});
  return v;
}

// Make refused the file at `place` with `finding`, made it with the option, and check told it at
// `entry` with the same finding.
void ExpectTold(const Verdicts& v, const std::string& lif, const std::string& place,
                const std::string& entry, const std::string& finding) {
  EXPECT_EQ(v.refused.exitCode, 1) << v.refused.output;
  EXPECT_NE(
      v.refused.output.find("Error: Manifest (" + lif + ".manifest), " + place + ": " + finding),
      std::string::npos)
      << v.refused.output;
  EXPECT_EQ(v.made.exitCode, 0) << v.made.output;
  EXPECT_NE(v.made.output.find("\nMade with --allow-faults: a download does not use it as it was "
                               "meant"),
            std::string::npos)
      << v.made.output;
  EXPECT_EQ(v.checked.exitCode, 1) << v.checked.output;
  EXPECT_NE(v.checked.output.find("Error: LIF file (" + lif + ")" + entry + ": " + finding),
            std::string::npos)
      << v.checked.output;
}

// The download's own message that check quotes at the end of the line that begins with `start`.
std::string QuotedMessage(const std::string& output, const std::string& start) {
  const std::size_t line = output.find(start);
  if (line == std::string::npos) return "(no such line)";
  const std::size_t close = output.find("\"\n", line);
  const std::size_t open = output.rfind("\"", close - 1);
  return output.substr(open + 1, close - open - 1);
}

const std::string kIdentity = "entry identity values=0xF1FF\n";

// Where an image goes: where its entry says, which is where its kind loads unless flash= says
// otherwise. Stored for address 0, a main image goes over the boot code and the application stays.
TEST(LiftoolAgainstDownload, TheImageGoesWhereTheFlashAddressSays) {
  TempDir dir;
  WriteImages(dir);
  const Verdicts v =
      MakeAndCheck(dir, "zero.lif", kIdentity + "entry main file=M.img flash=0 revision=5.3.12\n");
  ExpectTold(v, "zero.lif", "line 2 (entry main)", ", entry 2 (main    )",
             "flash address 0x00000000 is not where main images load (0x00010000); download "
             "writes the image at 0x00000000 all the same.");
  const LibraryRun zero = RunAgainstLibsim(dir, {"app M 5.02.0001"}, {"/Fzero.lif", "/M"}, 60s);
  ASSERT_TRUE(zero.libsimReady) << zero.libsimOutput;
  EXPECT_NE(zero.report.find("board M download DL at 0x00000000 bytes 1024 "), std::string::npos)
      << zero.report;
  EXPECT_NE(zero.report.find("board M application personality 0xffff version \"5.02.0001\"\n"),
            std::string::npos)
      << zero.report;
  EXPECT_NE(zero.report.find("board M range 0x00000000-0x000003ff length 1024 crc32 " +
                             Hex8(sim::Crc32(ApplicationImage('M', "5.03.0012"))) + "\n"),
            std::string::npos)
      << zero.report;
  // Over the boot code: the boot version the board reports is no longer its own.
  const std::string bootVersion = "board M boot personality 0xffff version \"1.00.0003\"\n";
  EXPECT_EQ(zero.report.find(bootVersion), std::string::npos) << zero.report;

  // Without flash= the image loads where main images load.
  dir.Write("good.manifest", kIdentity + "entry main file=M.img revision=5.3.12\n");
  const ProcessResult made = Liftool(dir, {"make", "good.lif", "good.manifest"});
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(made.output, "Wrote good.lif: 1154 bytes, 3 directory entries.\n");
  const ProcessResult checked = Liftool(dir, {"check", "good.lif"});
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
  const LibraryRun good = RunAgainstLibsim(dir, {"app M 5.02.0001"}, {"/Fgood.lif", "/M"}, 60s);
  EXPECT_EQ(good.download.exitCode, 0) << good.download.output;
  EXPECT_NE(good.report.find("board M download DL at 0x00010000 bytes 1024 "), std::string::npos)
      << good.report;
  EXPECT_NE(good.report.find("board M application personality 0xffff version \"5.03.0012\"\n"),
            std::string::npos)
      << good.report;
  EXPECT_NE(good.report.find(bootVersion), std::string::npos) << good.report;
}

// An image of another kind: its chain leads out of it, and once it is in, the board follows that
// chain to memory the image does not set; download writes the personality there.
TEST(LiftoolAgainstDownload, AnImageOfAnotherKindSendsThePersonalityOutOfTheImage) {
  TempDir dir;
  WriteImages(dir);
  const Verdicts v =
      MakeAndCheck(dir, "other.lif", kIdentity + "entry main file=P.img revision=5.3.12\n");
  const std::string finding =
      "it is no main image: its chain from the application anchor 0x00010120 leads out of it (the "
      "descriptor address 0x";
  ExpectTold(v, "other.lif", "line 2 (entry main)", ", entry 2 (main    )", finding);
  // The address the check named, as download reads the next link from it.
  const std::size_t at = v.checked.output.find(finding) + finding.size();
  const std::uint32_t descriptor =
      static_cast<std::uint32_t>(std::stoul(v.checked.output.substr(at, 8), nullptr, 16));
  char read[32];
  std::snprintf(read, sizeof read, "H>L \"RB %x \\r\\n\"", descriptor + 4);

  SimulatedLibrary library(dir, {"app M 5.02.0001"});
  ASSERT_TRUE(library.ready()) << library.Output();
  const ProcessResult run = RunDownloadOn(library, dir, {"/Fother.lif", "/M"}, 60s);
  const std::string report = library.StopAndReport();
  EXPECT_NE(report.find("board M download DL at 0x00010000 bytes 50176 "), std::string::npos)
      << report;
  EXPECT_NE(library.Transcript().find(read), std::string::npos) << read;
  // Written: the image, and the personality somewhere outside it.
  const std::string written = ReportLine(report, "board M written ");
  EXPECT_NE(written.find(" 0x00010000-0x0001c3ff"), std::string::npos) << written;
  EXPECT_NE(written, "board M written 0x00010000-0x0001c3ff") << written;
  EXPECT_EQ(report.find("board M application personality 0xffff version \"5.03.0012\""),
            std::string::npos)
      << report;
  EXPECT_NE(run.output.find("Preserving current personality.\n"), std::string::npos) << run.output;
}

// An image whose version text is not its revision, or a revision no board can hold: every run
// that asks first rewrites the board, and the revision is never there. A good entry beside them
// is downloaded once and then skipped.
TEST(LiftoolAgainstDownload, ABoardThatNeverReportsTheRevisionIsRewrittenOnEveryRun) {
  TempDir dir;
  WriteImages(dir);
  const std::string manifest = kIdentity +
                               "entry main file=M11.img revision=5.3.12\n"
                               "entry display file=D.img revision=10.3.12\n"
                               "entry picker file=P.img revision=5.3.12\n";
  const Verdicts v = MakeAndCheck(dir, "again.lif", manifest);
  ExpectTold(v, "again.lif", "line 2 (entry main)", ", entry 2 (main    )",
             "its version text reads \"5.03.0011\", not the revision 5.03.0012; a board that took "
             "it never reports the revision: download rewrites the board on every run.");
  ExpectTold(v, "again.lif", "line 3 (entry display)", ", entry 3 (display )",
             "revision 10.3.12 reads 10.03.0012, 10 characters, but a board keeps 9 for its "
             "version; no board ever reports it: download rewrites the board on every run.");
  EXPECT_EQ(Occurrences(v.checked.output, "Error: "), 2u) << v.checked.output;  // the picker passes

  SimulatedLibrary library(dir, {"boards M D P", "app D 5.02.0001 0xf1ff"});
  ASSERT_TRUE(library.ready()) << library.Output();
  const ProcessResult first = RunDownloadOn(library, dir, {"/Fagain.lif"}, 90s);
  EXPECT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(Occurrences(first.output, "Verifying download required...  required!\n"), 3u)
      << first.output;
  const ProcessResult second = RunDownloadOn(library, dir, {"/Fagain.lif"}, 90s);
  EXPECT_EQ(second.exitCode, 0) << second.output;
  EXPECT_EQ(Occurrences(second.output, "Verifying download required...  required!\n"), 2u)
      << second.output;
  EXPECT_EQ(Occurrences(second.output, "Verifying download required...  not required; skipping.\n"),
            1u)
      << second.output;
  const std::string report = library.StopAndReport();
  EXPECT_EQ(Occurrences(report, "board M download DL "), 2u) << report;
  EXPECT_EQ(Occurrences(report, "board D download DL "), 2u) << report;
  EXPECT_EQ(Occurrences(report, "board P download DL "), 1u) << report;
  EXPECT_NE(report.find("board M application personality 0xffff version \"5.03.0011\"\n"),
            std::string::npos)
      << report;
}

// Entries a download never reads: a second of a kind, one after the end of the directory, one past
// the twelfth. The download uses the first of a kind, and says of the others what check quoted.
TEST(LiftoolAgainstDownload, EntriesADownloadNeverReadsAreNeverDownloaded) {
  TempDir dir;
  WriteImages(dir);
  const Verdicts second = MakeAndCheck(dir, "second.lif",
                                       kIdentity +
                                           "entry main file=M11.img revision=5.3.11\n"
                                           "entry main file=M.img revision=5.3.12\n");
  ExpectTold(second, "second.lif", "line 3 (entry main)", ", entry 3 (main    )",
             "a second main entry; entry 2 is the first; download uses that one and never reads "
             "this.");
  const LibraryRun first = RunAgainstLibsim(dir, {"app M 5.02.0001"}, {"/Fsecond.lif", "/M"}, 60s);
  EXPECT_EQ(first.download.exitCode, 0) << first.download.output;
  EXPECT_EQ(Occurrences(first.report, "board M download DL "), 1u) << first.report;
  EXPECT_NE(first.report.find("board M application personality 0xffff version \"5.03.0011\"\n"),
            std::string::npos)
      << first.report;

  std::string comments;
  for (int i = 0; i < 11; ++i)
    comments += "entry comment\n";
  const struct {
    std::string lif;
    std::string manifest;
    std::string place;
    std::string entry;
  } unseen[] = {
      {"after.lif", kIdentity + "entry EOD\nentry main file=M.img revision=5.3.12\n",
       "line 3 (entry main)", ", entry 3 (main    )"},
      {"past.lif", kIdentity + comments + "entry main file=M.img revision=5.3.12\n",
       "line 13 (entry main)", ", entry 13 (main    )"},
  };
  for (const auto& u : unseen) {
    SCOPED_TRACE(u.lif);
    const Verdicts v = MakeAndCheck(dir, u.lif, u.manifest);
    const std::string skipping = "Skipping board type main    , not in LIF";
    ExpectTold(v, u.lif, u.place, u.entry, "");
    EXPECT_EQ(QuotedMessage(v.checked.output, "Error: LIF file (" + u.lif + ")" + u.entry),
              skipping);
    const LibraryRun run = RunAgainstLibsim(dir, {}, {"/F" + u.lif, "/M"}, 60s);
    EXPECT_NE(run.download.output.find("\n" + skipping + "\n"), std::string::npos)
        << run.download.output;
    EXPECT_NE(run.report.find("board M written none\n"), std::string::npos) << run.report;
  }
}

// Files a download refuses for every board named without /K: the download says what check quoted,
// and writes nothing.
TEST(LiftoolAgainstDownload, WhatCheckSaysADownloadRefusesItRefusesInTheSameWords) {
  TempDir dir;
  WriteImages(dir);
  const std::string main = "entry main file=M.img revision=5.3.12\n";
  const struct {
    std::string lif;
    std::string manifest;
    std::string start;  // of check's line
  } cases[] = {
      {"noidentity.lif", main, "Error: LIF file (noidentity.lif): no identity record"},
      {"badge.lif", "entry identity values=0xF0FF\n" + main,
       "Error: LIF file (badge.lif), entry 1 (identity): "},
      {"scsi.lif", kIdentity + "entry main file=M.img revision=4.3.12\n",
       "Error: LIF file (scsi.lif), entry 2 (main    ): major revision 4"},
      {"k1000.lif", "library K1000\n" + kIdentity + main,
       "Error: LIF file (k1000.lif): the header names the library (K1000   )"},
      {"empty.lif", kIdentity + "entry main revision=5.3.12\n",
       "Error: LIF file (empty.lif), entry 2 (main    ): it holds no data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lif);
    const Verdicts v = MakeAndCheck(dir, c.lif, c.manifest);
    EXPECT_EQ(v.refused.exitCode, 1) << v.refused.output;
    EXPECT_EQ(v.made.exitCode, 0) << v.made.output;
    EXPECT_EQ(v.checked.exitCode, 1) << v.checked.output;
    const std::string message = QuotedMessage(v.checked.output, c.start);
    EXPECT_TRUE(message.starts_with("Error: ") || message == "Unknown libtype") << message;
    const LibraryRun run = RunAgainstLibsim(dir, {}, {"/F" + c.lif, "/M"}, 60s);
    EXPECT_NE(run.download.output.find("\n" + message + "\n"), std::string::npos)
        << message << "\n"
        << run.download.output;
    EXPECT_NE(run.report.find("board M written none\n"), std::string::npos) << run.report;
  }
}

}  // namespace
}  // namespace dl::test
