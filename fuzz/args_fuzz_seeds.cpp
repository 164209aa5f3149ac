// Writes the starting corpus of the argument fuzz target into the directory named first, and
// makes the working corpus directory named second if it is missing (what earlier runs found there
// is kept): command lines from the README and the tests, with a byte in front that sets the
// surroundings (see args_fuzz.cpp).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "seed_directories.h"

namespace {

struct Seed {
  unsigned char surroundings;
  std::vector<std::string> words;
};

// Surroundings bits: 1 every letter, 2 the port fails, 4 a LIF, 8 an own image, 16 Windows 95/98.
const std::vector<Seed>& Seeds() {
  static const std::vector<Seed> seeds{
      {4, {"/F", "lib.lif"}},
      {4, {"/Flib.lif", "/O", "/E"}},
      {4, {"-F", "lib.lif", "-M", "-D", "-P", "-S0"}},
      {4 | 8, {"/S1sled.img", "/S2sled.img", "/F", "lib.lif", "/KS10xF0FF", "/G", "512"}},
      {4, {"/F", "lib.lif", "/M", "/KM0xF1FF", "/A", "/C", "3"}},
      {0, {"/?"}},
      {1, {"/H"}},
      {0, {"/M"}},
      {0, {}},
      {0, {"/Z"}},
      {2 | 4, {"/C2", "/F", "lib.lif", "/M"}},
      {1 | 4, {"/L", "/F", "lib.lif"}},
      {1 | 4 | 8, {"/BM", "/BS3sled.img", "/F", "lib.lif", "/IS30xF0FF", "/ID0xF1FF", "/X"}},
      {1 | 4, {"/F", "lib.lif", "/T1", "/R0", "/B", "T2"}},
      {16 | 4, {"/E", "/F", "lib.lif"}},
      {4, {"/S0", "/S3", "/F", "lib.lif"}},
      {4, {"/M", "/M", "/F", "lib.lif"}},
      {4, {"/F", "lib.txt", "/G", "100"}},
  };
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path seeds;
  if (!dl::fuzz::PrepareSeedDirectories("args_fuzz_seeds", argc, argv, seeds)) return 1;
  int number = 0;
  for (const Seed& seed : Seeds()) {
    std::string input(1, static_cast<char>(seed.surroundings));
    for (std::size_t i = 0; i < seed.words.size(); ++i) {
      if (i != 0) input += '\n';
      input += seed.words[i];
    }
    const std::filesystem::path path = seeds / ("seed" + std::to_string(number++));
    if (!dl::fuzz::WriteSeed("args_fuzz_seeds", path, input)) return 1;
  }
  return 0;
}
