#include "download/request_files.h"

#include <set>
#include <utility>

#include "console/file_names.h"
#include "console/system_error.h"
#include "console/visible_text.h"
#include "update/image_checks.h"

namespace dl {

namespace {

// An own image as its pass checks it: `pass.output` says what is wrong with it.
PassImage CheckOwnImage(const BoardTarget& request, bool boot,
                        std::span<const std::uint8_t> contents) {
  if (boot) return CheckBootImage({contents, true});
  return CheckApplicationImage(request.boardType, {contents, true},
                               {PersonalityMode::PERSONALITY_KEEP, 0}, IdentityCheck::kOff);
}

// False after the messages when the request's file cannot serve it. `checked` holds the files
// already found good, so that a LIF shared by every request is read once here.
bool CheckRequestFile(Run& run, const BoardTarget& request, bool boot,
                      std::set<std::pair<std::string, bool>>& checked) {
  const bool ownFile = !request.ownFile.empty();
  const std::string& name = ownFile ? request.ownFile : run.settings.lifFileName;
  if (checked.contains({name, ownFile})) return true;
  std::vector<std::uint8_t> contents;
  if (!ReadRequestFile(run, name, ownFile, contents)) return false;
  if (ownFile) {
    const PassImage pass = CheckOwnImage(request, boot, contents);
    if (!pass.Ready()) {
      run.console.Print(pass.output);
      run.console.Printf("Error: The image file (%s) cannot be used; nothing was started.\n",
                         VisibleText(name).c_str());
      return false;
    }
  }
  checked.insert({name, ownFile});
  return true;
}

}  // namespace

bool ReadRequestFile(Run& run, const std::string& name, bool ownFile,
                     std::vector<std::uint8_t>& contents) {
  platform::FileSystem& files = run.platform.files;
  const std::string directory = files.CurrentDirectory();
  // An own image is read one byte past the limit, so that a longer one is refused, not cut.
  const std::size_t limit = ownFile ? kOwnImageMaxBytes + 1 : LIF_IMAGE_MAX_BYTES;
  const std::uint32_t error = files.ReadWholeFile(name, limit, contents);
  if (error == 0) return true;
  const std::string path = PathForMessage(directory, name, files.PathSeparators());
  // A code of the platform's own (a device name, a folder, a FIFO) is no number of the system's:
  // the text below says what it stands for.
  if (platform::IsPlatformErrorCode(error))
    run.console.Printf("Error opening (%s)\n", VisibleText(path).c_str());
  else
    run.console.Printf("Error opening (%s), Error: %d\n", VisibleText(path).c_str(),
                       static_cast<int>(error));
  PrintSystemError(run.console, run.platform.system, error);
  return false;
}

bool CheckRequestFiles(Run& run) {
  std::set<std::pair<std::string, bool>> checked;
  for (const bool boot : {true, false}) {
    const BoardTargetList& list = boot ? run.boot : run.application;
    for (std::uint32_t i = 0; i < list.count; ++i) {
      if (!CheckRequestFile(run, list.entries[i], boot, checked)) return false;
    }
  }
  return true;
}

}  // namespace dl
