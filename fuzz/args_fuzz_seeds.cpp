// Writes the starting corpus of the argument fuzz target into the directory named first, and
// makes the working corpus directory named second if it is missing (what earlier runs found there
// is kept): command lines from the README and the tests, with a byte in front that sets the
// surroundings (see args_fuzz.cpp).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
  if (argc != 3) {
    std::fprintf(stderr, "usage: args_fuzz_seeds SEED_DIR CORPUS_DIR\n");
    return 1;
  }
  const std::filesystem::path seeds(argv[1]);
  const std::filesystem::path corpus(argv[2]);
  std::error_code error;
  std::filesystem::remove_all(seeds, error);
  std::filesystem::create_directories(seeds, error);
  std::filesystem::create_directories(corpus, error);
  if (!std::filesystem::is_directory(seeds) || !std::filesystem::is_directory(corpus)) {
    std::fprintf(stderr, "args_fuzz_seeds: cannot make %s and %s\n", argv[1], argv[2]);
    return 1;
  }
  int number = 0;
  for (const Seed& seed : Seeds()) {
    std::string input(1, static_cast<char>(seed.surroundings));
    for (std::size_t i = 0; i < seed.words.size(); ++i) {
      if (i != 0) input += '\n';
      input += seed.words[i];
    }
    const std::filesystem::path path = seeds / ("seed" + std::to_string(number++));
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written =
        file != nullptr && std::fwrite(input.data(), 1, input.size(), file) == input.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "args_fuzz_seeds: cannot write into %s\n", argv[1]);
      return 1;
    }
  }
  return 0;
}
