#pragma once

namespace img {

struct Size {
  int Width = 0;
  int Height = 0;
  bool operator==(const Size&) const = default;
};

// Longest edge of a thumbnail, in pixels.
inline constexpr int kThumbnailEdge = 400;

// The size that fits width x height within kThumbnailEdge square keeping the aspect ratio, in integer
// arithmetic; never larger than the image and at least one pixel each way.
Size ThumbnailSize(int width, int height);

}  // namespace img
