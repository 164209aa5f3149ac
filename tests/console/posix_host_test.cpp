// The POSIX platform parts: system facts, the priority mapping, the files' sharing rules and how
// a file is replaced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <set>
#include <span>

#include "platform/posix/posix_parts.h"
#include "platform/posix/posix_system.h"
#include "support/process.h"

namespace dl::test {
namespace {

using platform::ParseReleaseNumbers;
using platform::PosixFileSystem;
using platform::PriorityClassFor;

TEST(PosixSystem, ReleaseNumbersAreTheLeadingDottedOnes) {
  using N = std::array<std::uint32_t, 3>;
  EXPECT_EQ(ParseReleaseNumbers("6.1.0-18-amd64"), (N{6, 1, 0}));
  EXPECT_EQ(ParseReleaseNumbers("5.15.133.1-microsoft-standard"), (N{5, 15, 133}));
  EXPECT_EQ(ParseReleaseNumbers("6.8-rc3"), (N{6, 8, 0}));
  EXPECT_EQ(ParseReleaseNumbers("4"), (N{4, 0, 0}));
  EXPECT_EQ(ParseReleaseNumbers(""), (N{0, 0, 0}));
  EXPECT_EQ(ParseReleaseNumbers("v6.1"), (N{0, 0, 0}));
  EXPECT_EQ(ParseReleaseNumbers("99999999999.2.3"), (N{4294967295u, 2, 3}));
}

TEST(PosixSystem, PriorityInForceMapsToTheNearestClass) {
  struct Case {
    int policy;
    int niceValue;
    std::uint32_t priorityClass;
  };
  const std::vector<Case> cases{
      {SCHED_FIFO, 0, 0x100},   {SCHED_RR, 5, 0x100},       {SCHED_OTHER, -20, 0x80},
      {SCHED_OTHER, -11, 0x80}, {SCHED_OTHER, -10, 0x8000}, {SCHED_OTHER, -1, 0x8000},
      {SCHED_OTHER, 0, 0x20},   {SCHED_BATCH, 1, 0x4000},   {SCHED_OTHER, 10, 0x4000},
      {SCHED_OTHER, 11, 0x40},  {SCHED_BATCH, 19, 0x40},    {SCHED_IDLE, 0, 0x40},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PriorityClassFor(c.policy, c.niceValue), c.priorityClass)
        << c.policy << " nice " << c.niceValue;
  }
}

TEST(PosixSystem, NamesItselfAndFollowsTheNtFamily) {
  platform::PosixSystem system;
  const auto version = system.QueryOsVersion();
  ASSERT_TRUE(version.has_value());
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  EXPECT_EQ(version->platformId, 2);
  EXPECT_EQ(version->systemName, names.sysname);
  EXPECT_EQ(version->versionText, names.version);
  EXPECT_EQ(version->major, ParseReleaseNumbers(names.release)[0]);
  const platform::ErrorText text = system.ErrorTextFor(ENOENT);
  EXPECT_TRUE(text.found);
  EXPECT_EQ(text.text, "No such file or directory");
}

TEST(PosixSystem, ThePlatformsOwnCodesSayWhatIsWrongAndSystemCodesKeepTheirTexts) {
  const struct {
    std::uint32_t code;
    const char* text;
  } cases[] = {
      {platform::kErrorFifo,
       "Not a regular file but a FIFO (named pipe): only regular files are used."},
      {platform::kErrorDevice, "Not a regular file but a device: only regular files are used."},
      {platform::kErrorNotRegularFile,
       "Not a regular file (a socket or other special file): only regular files are used."},
      {platform::kErrorLockedByAnother, "The file is locked by another program."},
      {platform::kErrorEmptyPortVariable,
       "The environment variable that names the serial device is set but empty."},
      {platform::kErrorDirectory, "A directory, not a file."},
      {ENOENT, "No such file or directory"},
      {EINVAL, "Invalid argument"},
      {EISDIR, "Is a directory"},
      {EACCES, "Permission denied"},
  };
  platform::PosixSystem system;
  for (const auto& c : cases) {
    const platform::ErrorText text = system.ErrorTextFor(c.code);
    EXPECT_TRUE(text.found) << c.code;
    EXPECT_EQ(text.text, c.text) << c.code;
  }
}

class PosixFiles : public ::testing::Test {
 protected:
  std::uint32_t Read(const std::string& name, std::size_t limit, std::vector<std::uint8_t>& out) {
    return files.ReadWholeFile(dir / name, limit, out);
  }

  TempDir dir;
  PosixFileSystem files;
};

TEST_F(PosixFiles, ReadsAWholeFileUpToTheLimit) {
  dir.Write("lib.lif", std::string("\x00\x01lif data", 10));
  std::vector<std::uint8_t> out{9, 9};
  EXPECT_EQ(Read("lib.lif", 1500000, out), 0u);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string("\x00\x01lif data", 10));
  EXPECT_EQ(Read("lib.lif", 4, out), 0u);
  EXPECT_EQ(out.size(), 4u);
}

// Makes a UNIX socket file at `path` (bound, never listened on); false when the system refuses.
bool MakeSocketFile(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  const bool made = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return made;
}

TEST_F(PosixFiles, AFileThatIsNotRegularIsRefusedWithACodeThatSaysWhatItIs) {
  std::filesystem::create_directory(dir / "dir.lif");
  // A FIFO would keep the read waiting for a writer that never comes; /dev/zero never ends.
  ASSERT_EQ(mkfifo((dir / "pipe.lif").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.lif");
  const bool socketMade = MakeSocketFile(dir / "socket.lif");
  const struct {
    std::string name;
    std::uint32_t error;
  } cases[] = {
      {dir / "missing.lif", static_cast<std::uint32_t>(ENOENT)},
      {dir / "dir.lif", static_cast<std::uint32_t>(EISDIR)},
      {dir / "pipe.lif", platform::kErrorFifo},
      {"/dev/null", platform::kErrorDevice},
      {"/dev/zero", platform::kErrorDevice},
      {dir / "zero.lif", platform::kErrorDevice},  // a link is followed to what it names
      {dir / "socket.lif",
       socketMade ? platform::kErrorNotRegularFile : static_cast<std::uint32_t>(ENOENT)},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> out{1};
    EXPECT_EQ(files.ReadWholeFile(c.name, 100, out), c.error) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  // None of them is taken for the log file either.
  for (const char* name : {"dir.lif", "pipe.lif", "zero.lif"}) {
    std::uint32_t error = 0;
    EXPECT_EQ(files.CreateExclusive(dir / name, error), nullptr) << name;
    EXPECT_NE(error, 0u) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.lif"));
}

TEST_F(PosixFiles, AFileHeldForWritingIsNeitherSharedNorEmptiedByASecondCreation) {
  const std::string name = dir / "DL_ApplOutput.txt";
  dir.Write("DL_ApplOutput.txt", "from an earlier run");
  std::uint32_t error = 0;
  auto first = files.CreateExclusive(name, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), "");  // replaced
  ASSERT_TRUE(first->Write("line 1\r\n"));

  auto second = files.CreateExclusive(name, error);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(error, platform::kErrorLockedByAnother);
  std::vector<std::uint8_t> out;
  EXPECT_EQ(files.ReadWholeFile(name, 100, out), platform::kErrorLockedByAnother);
  EXPECT_EQ(dir.Read("DL_ApplOutput.txt"), "line 1\r\n");  // written straight through

  first.reset();
  EXPECT_EQ(files.ReadWholeFile(name, 100, out), 0u);
  EXPECT_NE(files.CreateExclusive(name, error), nullptr);
}

TEST(PosixLocks, OnlyALockHeldByAnotherProgramRefusesTheFile) {
  const struct {
    int error;
    std::uint32_t refusal;
  } cases[] = {
      {EWOULDBLOCK, platform::kErrorLockedByAnother},
      {ENOLCK, 0},      // a network file system without its lock service
      {EOPNOTSUPP, 0},  // a file system that has no locks
      {ENOTSUP, 0},
      {ENOSYS, 0},
      {EINVAL, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::LockFailureError(c.error), c.refusal) << c.error;
}

// The lock call of the file system under test: fails with `failWith` (once, for EINTR) and
// counts the calls.
int failWith = 0;
int lockCalls = 0;
int FailingLock(int fd, int operation) {
  ++lockCalls;
  if (failWith == 0 || (failWith == EINTR && lockCalls > 1)) return flock(fd, operation);
  errno = failWith;
  return -1;
}

TEST(PosixLocks, AFileSystemWithoutLocksStillReadsAndWritesTheFile) {
  TempDir dir;
  dir.Write("lib.lif", "LIF data");
  PosixFileSystem files(&FailingLock);
  const struct {
    int error;
    std::uint32_t result;
  } cases[] = {
      {0, 0},
      {ENOLCK, 0},
      {EOPNOTSUPP, 0},
      {EINTR, 0},  // tried again
      {EWOULDBLOCK, platform::kErrorLockedByAnother},
  };
  for (const auto& c : cases) {
    failWith = c.error;
    lockCalls = 0;
    std::vector<std::uint8_t> out;
    EXPECT_EQ(files.ReadWholeFile(dir / "lib.lif", 100, out), c.result) << c.error;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.result == 0 ? "LIF data" : "") << c.error;
    EXPECT_EQ(lockCalls, c.error == EINTR ? 2 : 1) << c.error;

    std::uint32_t error = 99;
    const auto log = files.CreateExclusive(dir / "DL_ApplOutput.txt", error);
    EXPECT_EQ(log != nullptr, c.result == 0) << c.error;
    EXPECT_EQ(error, c.result) << c.error;
  }
  failWith = 0;
}

TEST_F(PosixFiles, CreationInAMissingDirectoryReportsTheError) {
  std::uint32_t error = 0;
  EXPECT_EQ(files.CreateExclusive(dir / "no/such/dir/x.txt", error), nullptr);
  EXPECT_EQ(error, static_cast<std::uint32_t>(ENOENT));
}

// What a directory holds, by name.
std::set<std::string> NamesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A replacement takes the name only whole; the file it replaces keeps its permissions, a new one
// gets the umask's, and nothing else is left in the directory.
TEST_F(PosixFiles, AReplacementTakesTheNameWholeAndKeepsThePermissions) {
  dir.Write("lib.lif", "old contents");
  ASSERT_EQ(chmod((dir / "lib.lif").c_str(), 0640), 0);
  EXPECT_EQ(files.ReplaceWhole(dir / "lib.lif", Bytes("new")), 0u);
  EXPECT_EQ(dir.Read("lib.lif"), "new");
  struct stat info {};
  ASSERT_EQ(stat((dir / "lib.lif").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(files.ReplaceWhole(dir / "new.lif", Bytes("")), 0u);
  EXPECT_EQ(dir.Read("new.lif"), "");
  ASSERT_EQ(stat((dir / "new.lif").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u & ~mask);
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"lib.lif", "new.lif"}));

  // A relative name is replaced in the current directory.
  const std::string relative = std::filesystem::relative(dir / "lib.lif").string();
  EXPECT_EQ(files.ReplaceWhole(relative, Bytes("again")), 0u);
  EXPECT_EQ(dir.Read("lib.lif"), "again");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"lib.lif", "new.lif"}));
}

// Where the name must keep what it holds, nothing is replaced and nothing is left behind.
TEST_F(PosixFiles, AReplacementIsRefusedWhereTheFileMustStay) {
  dir.Write("lib.lif", "lif data");
  dir.Write("held.lif", "held");
  std::filesystem::create_directory(dir / "dir.lif");
  ASSERT_EQ(mkfifo((dir / "pipe.lif").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "lib.lif", dir / "link.lif");
  std::filesystem::create_symlink(dir / "gone.lif", dir / "dangling.lif");
  const int held = open((dir / "held.lif").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::set<std::string> before = NamesIn(dir.path());
  const struct {
    std::string name;
    std::uint32_t error;
  } cases[] = {
      {"link.lif", platform::kErrorSymbolicLink},
      {"dangling.lif", platform::kErrorSymbolicLink},
      {"dir.lif", static_cast<std::uint32_t>(EISDIR)},
      {"pipe.lif", platform::kErrorFifo},
      {"held.lif", platform::kErrorLockedByAnother},
      {"no/such/dir/x.lif", static_cast<std::uint32_t>(ENOENT)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(files.ReplaceWhole(dir / c.name, Bytes("new")), c.error) << c.name;
  close(held);
  EXPECT_EQ(dir.Read("lib.lif"), "lif data");
  EXPECT_EQ(dir.Read("held.lif"), "held");
  EXPECT_FALSE(std::filesystem::exists(dir / "gone.lif"));
  EXPECT_EQ(NamesIn(dir.path()), before);

  // A file we may not write stays, though the directory would let it be replaced (root may
  // write any file, so only others can try this).
  if (geteuid() != 0) {
    ASSERT_EQ(chmod((dir / "lib.lif").c_str(), 0444), 0);
    EXPECT_EQ(files.ReplaceWhole(dir / "lib.lif", Bytes("new")),
              static_cast<std::uint32_t>(EACCES));
    EXPECT_EQ(dir.Read("lib.lif"), "lif data");
  }
}

// A write that fails part way (here at the file size limit, as on a full disk) says why and
// leaves the old file as it was.
TEST_F(PosixFiles, AReplacementWhoseWriteFailsLeavesTheOldFile) {
  dir.Write("lib.lif", "the old file");
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Past the limit a write fails with EFBIG instead of ending the process.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::uint32_t error = files.ReplaceWhole(dir / "lib.lif", Bytes(std::string(8192, 'x')));
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(error, static_cast<std::uint32_t>(EFBIG));
  EXPECT_EQ(dir.Read("lib.lif"), "the old file");
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"lib.lif"}));
}

// Whatever name reaches a file (another spelling of its path, a hard or a symbolic link), it is
// the same file; another file with the same contents is not.
TEST_F(PosixFiles, EveryNameOfAFileGivesItsIdentity) {
  dir.Write("lib.lif", "lif data");
  dir.Write("copy.lif", "lif data");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_hard_link(dir / "lib.lif", dir / "hard.lif");
  std::filesystem::create_symlink(dir / "lib.lif", dir / "soft.lif");
  const std::optional<platform::FileIdentity> lib = files.IdentityOf(dir / "lib.lif");
  ASSERT_TRUE(lib.has_value());
  const std::string relative = std::filesystem::relative(dir / "lib.lif").string();
  for (const std::string& name : {dir / "sub/../lib.lif", dir / "./lib.lif", dir / "hard.lif",
                                  dir / "soft.lif", relative, "./" + relative})
    EXPECT_EQ(files.IdentityOf(name), lib) << name;
  EXPECT_NE(files.IdentityOf(dir / "copy.lif"), lib);
  EXPECT_EQ(files.IdentityOf(dir / "none.lif"), std::nullopt);
}

TEST(PosixPaths, UsablePathsFitTheSystemsLimits) {
  PosixFileSystem files;
  const std::string longestPart(NAME_MAX, 'a');
  std::string longPath;
  while (longPath.size() + longestPart.size() + 1 < PATH_MAX)
    longPath += longestPart + "/";
  longPath.resize(PATH_MAX - 1, 'b');
  EXPECT_TRUE(files.IsUsablePath("lib.lif"));
  EXPECT_TRUE(files.IsUsablePath("../images/lib.lif"));
  EXPECT_TRUE(files.IsUsablePath("dir/" + longestPart));
  EXPECT_TRUE(files.IsUsablePath(longPath));
  EXPECT_FALSE(files.IsUsablePath(longPath + "c"));
  EXPECT_FALSE(files.IsUsablePath("dir/" + longestPart + "x"));
  EXPECT_FALSE(files.IsUsablePath(""));
  EXPECT_FALSE(files.IsUsablePath(std::string_view("a\0b", 3)));
  EXPECT_EQ(files.CurrentDirectory(), std::filesystem::current_path().string());
}

// The two console streams, each on its own descriptor: what a program writes as a document stays
// apart from its progress lines.
TEST(PosixTerminal, WritesToStandardOutputOrStandardErrorAsItWasMade) {
  for (const bool toError : {false, true}) {
    const int target = toError ? STDERR_FILENO : STDOUT_FILENO;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const int saved = dup(target);
    ASSERT_GE(saved, 0);
    ASSERT_GE(dup2(pipeFds[1], target), 0);
    close(pipeFds[1]);
    platform::PosixTerminal terminal(toError ? platform::ConsoleStream::kError
                                             : platform::ConsoleStream::kOutput);
    terminal.Write("one line\n");
    dup2(saved, target);
    close(saved);
    char buffer[64] = {};
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    close(pipeFds[0]);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "one line\n")
        << (toError ? "standard error" : "standard output");
  }
}

}  // namespace
}  // namespace dl::test
