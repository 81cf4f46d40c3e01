#pragma once

#include <cstdint>
#include <vector>

#include "img/image.h"

namespace img {

// Where a frame lies on its animation's canvas; it may reach past the canvas's edges, which cut it.
struct FrameRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// What becomes of a frame's area once it was shown: kept, cleared to transparent, or put back as it was
// before the frame.
enum class Disposal { Keep, Clear, Restore };

// The canvas of a GIF or animated PNG, on which frames are laid one after another as a viewer shows them.
// Starts fully transparent. One thread.
class AnimationCanvas {
 public:
  AnimationCanvas(int width, int height);

  // Lays the frame's straight-alpha RGBA pixels (rect.Width x rect.Height, packed) on the canvas:
  // composited over what is there when `blend`, replacing it otherwise. `disposal` is done by Dispose.
  void Draw(const FrameRect& rect, const uint8_t* rgba, bool blend, Disposal disposal);
  // The canvas as it shows now: RGB when every pixel is opaque.
  Image Picture() const;
  // Does the last drawn frame's disposal.
  void Dispose();

 private:
  // The rect cut to the canvas, in canvas pixels.
  FrameRect Clip(const FrameRect& rect) const;

  int width_;
  int height_;
  std::vector<uint8_t> rgba_;
  std::vector<uint8_t> saved_;  // the canvas before the last frame, for Disposal::Restore
  FrameRect last_;
  Disposal disposal_ = Disposal::Keep;
};

}  // namespace img
