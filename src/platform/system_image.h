#pragma once

#include <cstdint>
#include <string_view>

#include "base/error.h"

// Image decoding by the system's own component, where the system has one to rely on (Windows: the
// Windows Imaging Component, system_image_win.cpp). Safe from any thread.
namespace platform {

// Where the first frame lies on the picture: a GIF's frame may cover only part of its logical screen.
struct FrameLayout {
  int CanvasWidth = 0;
  int CanvasHeight = 0;
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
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

// Decodes the first frame of the PNG, JPEG or GIF image in bytes into receiver; the error is the
// system's text for a file it cannot decode.
[[nodiscard]] base::Error DecodeFirstFrame(std::string_view bytes, FrameReceiver& receiver);

}  // namespace platform
