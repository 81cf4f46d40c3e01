#include "avif_adapter/orientation_transform.h"

namespace tools {

namespace {

// irot turns anticlockwise first, in quarter turns; imir then mirrors, mode 0 exchanging top and bottom, 1
// left and right. None: no such property.
struct Turn {
  int Quarters;
  int Mirror;
};
constexpr int kNone = -1;

Turn TurnFor(int orientation) {
  switch (orientation) {
    case 2: return {0, 1};      // mirrored left to right
    case 3: return {2, kNone};  // upside down
    case 4: return {0, 0};      // mirrored top to bottom
    case 5: return {1, 0};      // mirrored across the top-left to bottom-right diagonal
    case 6: return {3, kNone};  // upright after a quarter turn clockwise
    case 7: return {1, 1};      // mirrored across the other diagonal
    case 8: return {1, kNone};  // upright after a quarter turn anticlockwise
    default: return {0, kNone};
  }
}

}  // namespace

void SetOrientation(avifImage& image, int orientation) {
  const Turn turn = TurnFor(orientation);
  if (turn.Quarters != 0) {
    image.transformFlags |= AVIF_TRANSFORM_IROT;
    image.irot.angle = static_cast<uint8_t>(turn.Quarters);
  }
  if (turn.Mirror != kNone) {
    image.transformFlags |= AVIF_TRANSFORM_IMIR;
    image.imir.mode = static_cast<uint8_t>(turn.Mirror);
  }
}

}  // namespace tools
