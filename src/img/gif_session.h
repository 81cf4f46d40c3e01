#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <gif_lib.h>

#include "base/error.h"

// giflib's reading state and the pieces the GIF decoders share (gif_decoder.cpp for the first frame,
// gif_frames.cpp for an animation's frames).
namespace img {

using Palette = std::array<std::array<uint8_t, 4>, 256>;

// An open giflib reader on a stream, closed when the object goes. One thread.
class GIFSession {
 public:
  explicit GIFSession(std::FILE* file);
  ~GIFSession();
  GIFSession(const GIFSession&) = delete;
  GIFSession& operator=(const GIFSession&) = delete;

  // giflib's last error, as "gif: TEXT".
  base::Error Error() const;

  GifFileType* GIF = nullptr;
  int OpenError = 0;
};

// What the graphic control block before a frame said; defaults without one.
struct FrameControl {
  int Transparent = NO_TRANSPARENT_COLOR;
  int Disposal = DISPOSAL_UNSPECIFIED;
};

// Reads up to the next image descriptor (then in session.GIF->Image), noting the graphic control block
// before it in `control`; `found` is false at the trailer.
base::Error ReadUpToNextImage(GIFSession& session, FrameControl& control, bool& found);

// The frame's colours (its own table, else the screen's) with `transparent` clear; indexes outside the
// table show black rather than reading past it. An error when there is no table.
base::Error MakePalette(const GifFileType& gif, int transparent, Palette& palette);

// Frame rows in the order an interlaced frame stores them.
std::vector<int> InterlacedOrder(int height);

}  // namespace img
