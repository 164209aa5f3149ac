/*
 * Gathers the files the run reads (the LIF and each boot and application own image) as RunFiles
 * that carry the system's identity, then compares the files the run writes with them. The log file
 * is checked first. A listing run stops after that check. Otherwise the trace named by the
 * environment is compared with the files read, then with the log. A file that is not there yet has
 * no identity, so it can clash with nothing.
 */
#include "download/file_clashes.h"

#include <optional>
#include <string>
#include <vector>

#include "console/log_file.h"
#include "console/visible_text.h"
#include "download/run_trace.h"

namespace dl {

namespace {

// A file of the run that is there now, as the system knows it.
struct RunFile {
  const char* what;  // "LIF file", "image file"
  std::string name;
  platform::FileIdentity identity;
};

// Returns nothing for an empty name or for a file the system cannot identify; every caller treats
// that as no clash.
std::optional<RunFile> Found(platform::FileSystem& files, const char* what,
                             const std::string& name) {
  if (name.empty()) return std::nullopt;
  const std::optional<platform::FileIdentity> identity = files.IdentityOf(name);
  if (!identity) return std::nullopt;  // not there (yet): nothing it could be
  return RunFile{what, name, *identity};
}

// The LIF and every own image of the boot and application requests.
std::vector<RunFile> FilesRead(Run& run) {
  std::vector<RunFile> read;
  platform::FileSystem& files = run.platform.files;
  if (auto lif = Found(files, "LIF file", run.settings.lifFileName)) read.push_back(*lif);
  for (const BoardTargetList* list : {&run.boot, &run.application}) {
    for (std::uint32_t i = 0; i < list->count; ++i) {
      if (auto image = Found(files, "image file", list->entries[i].ownFile)) read.push_back(*image);
    }
  }
  return read;
}

// Returns the first file read with the same identity, so that its `what` and its name can go into
// the message.
const RunFile* SameAs(const RunFile& written, const std::vector<RunFile>& read) {
  for (const RunFile& file : read) {
    if (file.identity == written.identity) return &file;
  }
  return nullptr;
}

bool CheckTrace(Run& run, const RunFile& trace, const std::optional<RunFile>& log,
                const std::vector<RunFile>& read) {
  if (const RunFile* file = SameAs(trace, read)) {
    run.console.Printf(
        "Error: %s names the file %s, which is the %s %s that this run reads; name another file "
        "for the trace.\n",
        kTraceVariable, VisibleText(trace.name).c_str(), file->what,
        VisibleText(file->name).c_str());
    return false;
  }
  // `log` is set only when the log is enabled and its file exists, so a disabled log never clashes
  // with the trace.
  if (log && log->identity == trace.identity) {
    run.console.Printf(
        "Error: %s names the file %s, which is the log file %s of the 'O' option; name another "
        "file for the trace.\n",
        kTraceVariable, VisibleText(trace.name).c_str(), kLogFileName);
    return false;
  }
  return true;
}

}  // namespace

bool CheckFileClashes(Run& run) {
  platform::FileSystem& files = run.platform.files;
  const std::vector<RunFile> read = FilesRead(run);

  std::optional<RunFile> log;
  if (run.state.logEnabled) log = Found(files, "log file", kLogFileName);
  if (log) {
    if (const RunFile* file = SameAs(*log, read)) {
      run.console.Printf(
          "Error: The log file %s of the 'O' option is the %s %s that this run reads; run from "
          "another directory, or without the 'O' option.\n",
          kLogFileName, file->what, VisibleText(file->name).c_str());
      return false;
    }
  }

  // A listing opens no port and keeps no trace.
  if (run.settings.listingRequested) return true;
  const std::optional<std::string> traceName =
      run.platform.system.EnvironmentVariable(kTraceVariable);
  if (!traceName) return true;
  const std::optional<RunFile> trace = Found(files, "trace file", *traceName);
  // A trace name with no file behind it passes: there is nothing in it to empty.
  return !trace || CheckTrace(run, *trace, log, read);
}

}  // namespace dl
