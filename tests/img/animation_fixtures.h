#pragma once

#include <string>
#include <vector>

namespace img_testing {

// Runs a shell command line in `folder` (Debian's image tools make the fixtures); true when it exits 0.
bool RunIn(const std::string& folder, const std::string& command);

// One frame of an animated PNG: a PNG file of the frame's own size, where it lies on the canvas, and how
// it is laid over what came before and cleared after (the fcTL fields).
struct APNGFrame {
  std::string PNG;
  int Left = 0;
  int Top = 0;
  int Dispose = 0;  // 0 none, 1 to transparent, 2 to the previous canvas
  int Blend = 0;    // 0 replaces, 1 composites over
};

// An animated PNG of canvas width x height whose frames are `frames`, the first also the default image
// (its PNG must be of the canvas's size), every frame shown for a tenth of a second.
std::string AnimatedPNG(int width, int height, const std::vector<APNGFrame>& frames);

}  // namespace img_testing
