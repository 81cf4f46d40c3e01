#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

// Image decoding by the system's own component, where the system has one to rely on (Windows: the
// Windows Imaging Component, system_image_win.cpp). Safe from any thread.
namespace platform {

// Where a frame lies on the picture: a GIF's frame may cover only part of its logical screen.
struct FrameLayout {
  int CanvasWidth = 0;
  int CanvasHeight = 0;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  // What a GIF frame's area becomes once shown, as its graphic control block numbers it: 0 or 1 kept, 2
  // cleared to transparent, 3 put back as before the frame. Always 0 for other formats.
  int Disposal = 0;
};

// Takes a decoded frame: its layout first, then its rows top to bottom.
class FrameReceiver {
 public:
  // An error stops the decoding and is what it returns.
  [[nodiscard]] virtual base::Error Begin(const FrameLayout& layout) = 0;
  // One row of the frame, Width pixels of 8-bit RGBA, not premultiplied.
  virtual void Row(const uint8_t* rgba) = 0;

 protected:
  ~FrameReceiver() = default;
};

// Decodes the frames of the PNG, JPEG or GIF image in bytes from the first up to `lastFrame` (or the
// file's last, if it has fewer) into receiver, one after another; the error is the system's text for a
// file it cannot decode. An embedded ICC profile is converted to sRGB where the system can (Windows 10's
// imaging component can, Wine's passes the pixels on unconverted).
[[nodiscard]] base::Error DecodeFrames(std::string_view bytes, int lastFrame, FrameReceiver& receiver);

}  // namespace platform
