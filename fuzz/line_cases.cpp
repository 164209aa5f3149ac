/*
 * Holds the fixed request lists the line fuzz target picks from and answers what each one needs:
 * its option string and argument vector, the files to put in the fake file system, the image bytes
 * a download must send, where that image loads, and the identity value each board should get. The
 * cases and the file bytes are each built once in function-local statics and handed out by
 * reference, so the pointers ImageFor returns stay valid for the whole process.
 */
#include "line_cases.h"

#include <map>

#include "support/library_images.h"

namespace dl::fuzz {

namespace {

// Every letter that has a handler: boot code (B), identity changes (I), no identity check (X).
constexpr OptionStrings kAllLetters{"c:C:f:F:mMdDpPs:S:oO:eE:g:G:hH?lLXxr:R:t:T:b:B:",
                                    "k:K:i:I:aA"};

// Each entry lists, in order: name, allLetters, args, expected images, board operations and
// identities.
const std::vector<LineCase>& Cases() {
  static const std::vector<LineCase> cases{
      {"main", false, {"/F", "lib.lif", "/M"}, {{false, 'M', ""}}, 1, {}},
      {"defaults",
       false,
       {"/Flib.lif", "/O"},
       {{false, 'M', ""}, {false, 'D', ""}, {false, 'P', ""}, {false, 'S', ""}},
       9,
       {{"M", 0xFFFF}, {"D", 0xF1FF}, {"P", 0xFFFF}, {"S", 0xF0FF}}},
      {"display_sled_identity_blocks",
       false,
       {"/F", "lib.lif", "/D", "/S2", "/KS20xF0FF", "/G", "512"},
       {{false, 'D', ""}, {false, 'S', ""}},
       2,
       {{"S2", 0xF0FF}}},
      {"own_sleds_picker",
       false,
       {"/S0sled.img", "/F", "lib.lif", "/P", "/A"},
       {{false, 'S', "sled.img"}, {false, 'P', ""}},
       7,
       {}},
      {"boot_then_main",
       true,
       {"/F", "lib.lif", "/BM", "/M"},
       {{true, 'M', ""}, {false, 'M', ""}},
       2,
       {}},
      {"identity_changes",
       true,
       {"/F", "lib.lif", "/M", "/IS30xF0FF", "/ID0xF1FF"},
       {{false, 'M', ""}},
       3,
       {{"S3", 0xF0FF}, {"D", 0xF1FF}}},
      {"own_boot_no_identity_check",
       true,
       {"/X", "/BS1boot.img", "/F", "lib.lif", "/S1"},
       {{true, 'S', "boot.img"}, {false, 'S', ""}},
       2,
       {}},
      {"tiny_own_image", false, {"/S4tiny.img"}, {{false, 'S', "tiny.img"}}, 1, {}},
  };
  return cases;
}

// The LIF's images are keyed by board letter, and 'B' holds the boot code shared by every board.
struct Files {
  std::vector<std::uint8_t> lif = test::LibraryLifBytes();
  std::map<char, std::vector<std::uint8_t>> lifImages{{'B', test::LifImageFor('B')},
                                                      {'M', test::LifImageFor('M')},
                                                      {'D', test::LifImageFor('D')},
                                                      {'P', test::LifImageFor('P')},
                                                      {'S', test::LifImageFor('S')}};
  std::map<std::string, std::vector<std::uint8_t>> own{
      {"sled.img", test::ApplicationImage('S', "7.00.0001", 0xFFFF, 99)},
      {"boot.img", test::BootImage("1.00.0009", 5)},
      {"tiny.img", {0x11, 0x22, 0x33}}};
};

const Files& TheFiles() {
  // Built on first use and kept, so the library bytes are made only once per process.
  static const Files files;
  return files;
}

}  // namespace

std::span<const LineCase> LineCases() {
  return Cases();
}

const OptionStrings& OptionsOf(const LineCase& c) {
  return c.allLetters ? kAllLetters : kShippedOptionStrings;
}

std::vector<std::string> ArgumentsOf(const LineCase& c) {
  // "download" takes the place of the program name ahead of the case's own arguments.
  std::vector<std::string> args{"download"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  return args;
}

void PutFiles(const LineCase& c, fake::FakeFileSystem& files) {
  files.files["lib.lif"] = TheFiles().lif;
  for (const ExpectedImage& image : c.images) {
    // at() throws std::out_of_range if a case names a file that is missing from the own table.
    if (!image.file.empty()) files.files[image.file] = TheFiles().own.at(image.file);
  }
}

const std::vector<std::uint8_t>* ImageFor(const LineCase& c, bool boot, char letter) {
  for (const ExpectedImage& image : c.images) {
    if (image.boot != boot || image.letter != letter) continue;
    if (!image.file.empty()) return &TheFiles().own.at(image.file);
    // Boot downloads take the 'B' entry whatever the letter; "boot_then_main" with boot true and
    // 'M' gets lifImages['B'].
    return &TheFiles().lifImages.at(boot ? 'B' : letter);
  }
  return nullptr;
}

std::optional<std::uint16_t> IdentityFor(const LineCase& c, char letter, char number) {
  std::optional<std::uint16_t> value;
  for (const ExpectedIdentity& identity : c.identities) {
    if (identity.board[0] != letter) continue;
    // A one-letter board matches every number, and a later match replaces an earlier one. In
    // "identity_changes", 'S' with '3' gives 0xF0FF, while 'S' with '1' gives nothing.
    if (identity.board.size() == 1 || identity.board[1] == number) value = identity.value;
  }
  return value;
}

std::uint32_t LoadAddressFor(bool boot, char letter) {
  if (boot) return 0;
  // Boot code loads at 0, M and D images at 0x10000, and every other letter at 0x4000.
  return letter == 'M' || letter == 'D' ? 0x10000 : 0x4000;
}

}  // namespace dl::fuzz
