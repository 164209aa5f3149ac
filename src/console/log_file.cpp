#include "console/log_file.h"

#include <cstdint>
#include <string>

#include "console/file_names.h"
#include "console/visible_text.h"

namespace dl {

std::unique_ptr<platform::WritableFile> CreateOutputFile(Console& console,
                                                         platform::FileSystem& files,
                                                         std::uint32_t& error) {
  error = 0;
  std::unique_ptr<platform::WritableFile> file = files.CreateExclusive(kLogFileName, error);
  if (!file) SayLogFileNotCreated(console, files);
  return file;
}

void SayLogFileNotCreated(Console& console, platform::FileSystem& files) {
  const std::string path =
      PathForMessage(files.CurrentDirectory(), kLogFileName, files.PathSeparators());
  console.Printf("Cannot create download output file (%s).\n", VisibleText(path).c_str());
}

bool IsRefusedLogName(std::uint32_t error) {
  return error == platform::kErrorSymbolicLink || error == platform::kErrorFifo ||
         error == platform::kErrorDevice || error == platform::kErrorNotRegularFile ||
         error == platform::kErrorDeviceName;
}

void WriteLogLine(platform::WritableFile& log, std::string_view text) {
  // Two writes: the text and its CR LF reach the file as they are, without building a copy of a
  // line of any length; each reaches the system at once, so a run that ends abruptly loses none.
  log.Write(text);
  log.Write("\r\n");
}

}  // namespace dl
