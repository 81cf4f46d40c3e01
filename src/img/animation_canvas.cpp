/*
 * Composites animation frames onto one lasting RGBA buffer and undoes each as it asks. Draw
 * records the clipped rectangle and the disposal that Dispose later acts on, so the order for a
 * frame is Draw, Picture, Dispose. A Picture taken after Dispose lacks a cleared or restored
 * frame, and a second Draw without Dispose loses the first one's disposal.
 */
#include "img/animation_canvas.h"

#include <algorithm>
#include <cstring>

namespace img {

namespace {

// Straight-alpha "over", in integers rounded to nearest.
void Over(const uint8_t* src, uint8_t* dst) {
  const int a = src[3];
  if (a == 255 || dst[3] == 0) {
    std::memcpy(dst, src, 4);
    return;
  }
  if (a == 0) {
    return;
  }
  // Here a is 1 to 254, so out is at least 255 and never a zero divisor. White at alpha 128 over
  // opaque black gives below 32385, out 65025, colour 128, alpha 255.
  const int64_t below = dst[3] * (255 - a);  // scaled by 255
  const int64_t out = a * 255 + below;       // the result's alpha, scaled by 255
  for (int c = 0; c < 3; ++c) {
    dst[c] = static_cast<uint8_t>((src[c] * int64_t{a} * 255 + dst[c] * below + out / 2) / out);
  }
  dst[3] = static_cast<uint8_t>((out + 127) / 255);
}

}  // namespace

AnimationCanvas::AnimationCanvas(int width, int height)
    : width_(width), height_(height), rgba_(static_cast<size_t>(width) * height * 4, 0) {}

FrameRect AnimationCanvas::Clip(const FrameRect& rect) const {
  // In 64 bits: a frame's corner far out must not wrap around onto the canvas.
  const int64_t left = std::clamp<int64_t>(rect.Left, 0, width_);
  const int64_t top = std::clamp<int64_t>(rect.Top, 0, height_);
  // With left as the lower bound the width cannot go negative: on a canvas 100 wide, Left 90 and
  // Width 20 leave 10, Left 120 leaves 0.
  const int64_t right = std::clamp<int64_t>(int64_t{rect.Left} + rect.Width, left, width_);
  const int64_t bottom = std::clamp<int64_t>(int64_t{rect.Top} + rect.Height, top, height_);
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

void AnimationCanvas::Draw(const FrameRect& rect, const uint8_t* rgba, bool blend, Disposal disposal) {
  last_ = Clip(rect);
  disposal_ = disposal;
  if (disposal == Disposal::Restore) {
    // Copied before any pixel changes, since Dispose takes the old pixels from here.
    saved_ = rgba_;
  }
  if (last_.Width == 0) {
    return;  // wholly off the canvas
  }
  for (int y = last_.Top; y < last_.Top + last_.Height; ++y) {
    // The source keeps the unclipped row length; with rect.Left at -5, reading starts 5 pixels
    // into each row.
    const uint8_t* from = rgba + (static_cast<size_t>(y - rect.Top) * rect.Width + (last_.Left - rect.Left)) * 4;
    uint8_t* to = &rgba_[(static_cast<size_t>(y) * width_ + last_.Left) * 4];
    if (!blend) {
      std::memcpy(to, from, static_cast<size_t>(last_.Width) * 4);
      continue;
    }
    for (int x = 0; x < last_.Width; ++x, from += 4, to += 4) {
      Over(from, to);
    }
  }
}

Image AnimationCanvas::Picture() const { return ImageFromRGBA(width_, height_, rgba_, HasTransparency(rgba_)); }

void AnimationCanvas::Dispose() {
  if (disposal_ == Disposal::Keep) {
    return;
  }
  for (int y = last_.Top; y < last_.Top + last_.Height; ++y) {
    const size_t at = (static_cast<size_t>(y) * width_ + last_.Left) * 4;
    const size_t length = static_cast<size_t>(last_.Width) * 4;
    if (disposal_ == Disposal::Clear) {
      std::fill_n(&rgba_[at], length, 0);
    } else {
      std::memcpy(&rgba_[at], &saved_[at], length);
    }
  }
  // A repeated call then does nothing until the next Draw.
  disposal_ = Disposal::Keep;
}

}  // namespace img
