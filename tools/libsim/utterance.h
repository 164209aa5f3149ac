// What a monitor says in one go, as units that each begin at the start of a line. A noisy line may
// slip in before a unit that allows it, never inside one: the host reads some replies character by
// character right behind a keyword.
#pragma once

#include <string>
#include <vector>

namespace dl::sim {

struct Unit {
  std::string text;
  bool noiseBefore = true;
};

using Utterance = std::vector<Unit>;

}  // namespace dl::sim
