/*
 * Turns PNG bytes into a picture through platform::DecodeFrames, which reports to a receiver:
 * Begin sets the size, then Row appends pixels to the same picture. Row relies on the width from
 * Begin and on the channel count chosen before decoding.
 */
#include <cstdint>

#include "platform/system_image.h"
#include "score/png_pixels.h"

namespace testing_support {

namespace {

// Keeps the frame's RGBA rows, or their RGB alone.
class PictureReceiver final : public platform::FrameReceiver {
 public:
  PictureReceiver(score::Picture& picture) : picture_(picture) {}

  base::Error Begin(const platform::FrameLayout& layout) override {
    picture_.Width = layout.Width;
    picture_.Height = layout.Height;
    // Only reserves: Bytes stays empty, so the first Row lands at the start.
    picture_.Bytes.reserve(static_cast<std::size_t>(layout.Width) * layout.Height * picture_.Channels);
    return {};
  }
  void Row(const uint8_t* rgba) override {
    // Each source pixel is 4 bytes; with 3 channels, pixel 2 copies bytes 8 to 10 and drops its
    // alpha at 11.
    for (int x = 0; x < picture_.Width; ++x)
      picture_.Bytes.insert(picture_.Bytes.end(), rgba + 4 * x, rgba + 4 * x + picture_.Channels);
  }

 private:
  score::Picture& picture_;
};

}  // namespace

std::pair<score::Picture, base::Error> DecodePNGPixels(std::string_view file, bool alpha) {
  score::Picture picture{0, 0, alpha ? 4 : 3, {}};
  PictureReceiver receiver(picture);
  if (base::Error error = platform::DecodeFrames(file, 0, receiver)) return {score::Picture{}, error};
  return {std::move(picture), base::Error()};
}

}  // namespace testing_support
