// The manifest from which `liftool make` writes a LIF file: one statement a line.
//
//   # lib.manifest: a comment runs from '#' to the end of the line
//   library K100                 the library name (default K100), up to 8 characters
//   version 0x00010200           the file version (default 0)
//   entry boot     file=boot.bin revision=1.0.4 date=2003-05-14
//   entry main     file=main.bin flash=0x10000 revision=5.3.12 high=16 date=2003-05-14
//   entry identity values=0xF1FF,0xF0FF
//
// An entry names its kind (boot, main, display, picker, drivsled, tower, rack, webfoot, comment,
// identity, EOD; in any case) and any of these, each at most once:
//   file=PATH        the entry's data; a relative path counts from the manifest's directory
//   values=N,N,...   the data of an identity record, instead of file=
//   flash=N          flash address (left out: liftool stores where images of the kind load)
//   revision=A.B.C   major (0-15), minor (0-255), build (0-65535) (default 0.0.0)
//   high=N           the high nibble as listed: 0, 16, 32 ... 240 (default 0)
//   date=YYYY-MM-DD  (default 0-0-0)
//   checksum=N       stored checksum (default: the 32-bit sum of the data bytes)
//   offset=N         stored offset, instead of where the data goes (for files made to be wrong)
//   length=N         stored length, instead of the data's size (for files made to be wrong)
// Numbers are decimal, or hexadecimal after 0x. A value holding spaces goes in double quotes.
// An "EOD" entry is added after the last one unless the manifest lists one itself; entries may
// follow it. The header's stored fields can be set too, for files made to be wrong:
//   directory-offset N, directory-length N, filedata-offset N, filedata-length N
// A UTF-8 byte-order mark at the start is passed over. Messages show at most the first 80
// characters of what they quote from the manifest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lif_writer.h"

namespace dl::lif {

// Reads the image file at `path` (as the manifest names it): true with its bytes, or false with
// a text that says why not.
using FileReader = std::function<bool(const std::string& path, std::vector<std::uint8_t>& bytes,
                                      std::string& why)>;

// Parses `text` into `description`, reading the image files through `readFile`. Returns 0, or 1
// with `error` naming the line and what is wrong in it (no line end).
int ParseManifest(std::string_view text, const FileReader& readFile, LifDescription& description,
                  std::string& error);

// Where in the manifest each part of the description came from, so that what is wrong with the
// file can be told by the line that made it. Line numbers count from 1.
struct ManifestLines {
  int library = 0;                 // the library statement; 0 without one
  std::vector<int> entries;        // each entry's statement, in directory order
  std::vector<std::string> files;  // each entry's file= as written; empty without one
  std::vector<bool> flashGiven;    // each entry: whether flash= gave its address
  // The statements and keys that store a value other than the file's own (checksum=, offset=,
  // length=, directory-offset ...): each makes a file that is wrong on purpose.
  struct Stored {
    int line = 0;
    std::string key;
  };
  std::vector<Stored> stored;
};

// The same, telling where each part came from.
int ParseManifest(std::string_view text, const FileReader& readFile, LifDescription& description,
                  ManifestLines& lines, std::string& error);

}  // namespace dl::lif
