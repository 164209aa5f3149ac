// What every seed program does around its starting inputs: their directory made afresh (they are
// written anew on each run), the corpus directory made when missing but never emptied (what the
// fuzzer found on earlier runs stays), and each input written as one file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>

namespace dl::fuzz {

// Takes SEED_DIR and CORPUS_DIR from the command line of `program`. False after a message.
inline bool PrepareSeedDirectories(const char* program, int argc, char** argv,
                                   std::filesystem::path& seeds) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED_DIR CORPUS_DIR\n", program);
    return false;
  }
  seeds = argv[1];
  const std::filesystem::path corpus(argv[2]);
  std::error_code error;
  std::filesystem::remove_all(seeds, error);
  std::filesystem::create_directories(seeds, error);
  std::filesystem::create_directories(corpus, error);
  if (!std::filesystem::is_directory(seeds) || !std::filesystem::is_directory(corpus)) {
    std::fprintf(stderr, "%s: cannot make %s and %s\n", program, argv[1], argv[2]);
    return false;
  }
  return true;
}

// Writes one seed. False after a message naming `program`.
inline bool WriteSeed(const char* program, const std::filesystem::path& path,
                      std::span<const std::uint8_t> bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written =
      file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (file == nullptr || std::fclose(file) != 0 || !written) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
    return false;
  }
  return true;
}

inline bool WriteSeed(const char* program, const std::filesystem::path& path,
                      std::string_view text) {
  return WriteSeed(program, path,
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace dl::fuzz
