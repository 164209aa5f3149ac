// liftool make: a LIF file from a manifest, made only when a download will use it as the manifest
// means it, and written without ever harming a file it read or the file it replaces.
#pragma once

#include <string>

#include "console/console.h"
#include "tool_files.h"

namespace dl::lif {

struct MakeRequest {
  std::string out;       // the LIF file to write
  std::string manifest;  // its manifest; "-" for standard input
  // Make the file even where a download would not use it as meant, or where the manifest stores
  // values of its own (checksum=, offset= ...): for tests and fault rehearsals.
  bool allowFaults = false;
};

// 0 when the file was written; 1 when nothing was written, after saying why.
int MakeLif(ToolFiles& files, const MakeRequest& request, Console& out, Console& err);

}  // namespace dl::lif
