// The request lists the line fuzz target runs, with the files each needs and the image each of
// its downloads must send. Shared by the target and the program that records its seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "download/option_strings.h"
#include "platform/fake/fake_platform.h"

namespace dl::fuzz {

// One image a run may download: boot code or an application, for the boards of one letter.
struct ExpectedImage {
  bool boot = false;
  char letter = ' ';
  std::string file;  // the request's own file; empty for the LIF's entry
};

// The identity value the case's requests give a board: "M", "S3", or "S" for every sled.
struct ExpectedIdentity {
  std::string board;
  std::uint16_t value = 0;
};

struct LineCase {
  std::string_view name;
  bool allLetters = false;  // the option string with every letter, for B, I and X
  std::vector<std::string> args;
  std::vector<ExpectedImage> images;
  unsigned boardOperations = 0;  // connects to a board the run may make (an all-sleds one is 6)
  std::vector<ExpectedIdentity> identities;  // from K and I requests, or the defaults
};

std::span<const LineCase> LineCases();
const OptionStrings& OptionsOf(const LineCase& c);
// The program name and the case's arguments.
std::vector<std::string> ArgumentsOf(const LineCase& c);

// Puts "lib.lif" and the case's own files into the fake file system.
void PutFiles(const LineCase& c, fake::FakeFileSystem& files);

// The bytes a download of this kind to a board of this letter must send, or nullptr when the case
// downloads no such image.
const std::vector<std::uint8_t>* ImageFor(const LineCase& c, bool boot, char letter);
// Where that image loads.
std::uint32_t LoadAddressFor(bool boot, char letter);

// The identity value the case gives the board with this letter and number character ('1'..'6',
// or a space), or nothing: the board then keeps its own.
std::optional<std::uint16_t> IdentityFor(const LineCase& c, char letter, char number);

}  // namespace dl::fuzz
