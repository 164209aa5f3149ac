#include "board_image.h"

#include "pointer_chain.h"

namespace dl::sim {

std::optional<std::vector<std::uint8_t>> BuildBoardImage(const ImageLayout& layout) {
  const std::uint32_t anchor = AnchorOf(layout.area);
  const std::uint64_t end = std::uint64_t{layout.loadAddress} + layout.size;
  if (anchor < layout.loadAddress || std::uint64_t{anchor} + kChainSpan > end) return std::nullopt;

  // Filler that changes from byte to byte, so that a misplaced or lost block shows in a checksum.
  std::vector<std::uint8_t> image(layout.size);
  std::uint32_t state = layout.seed * 2654435761u + 12345u;
  for (std::uint8_t& b : image) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  for (const MemoryPiece& piece :
       ChainPieces(anchor, PlacesBehind(anchor), layout.version, layout.personality)) {
    for (std::size_t i = 0; i < piece.bytes.size(); ++i)
      image[piece.address - layout.loadAddress + i] = piece.bytes[i];
  }
  return image;
}

}  // namespace dl::sim
