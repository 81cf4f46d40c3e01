// PNG, JPEG and GIF through the system's imaging component, where the build has no codec libraries of its
// own: the file is read whole, its first frame painted on the picture's canvas (transparent around a GIF
// frame that covers part of it, as the library decoders do), and a JPEG turned upright by its EXIF
// orientation, read from the file here.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "img/byte_order.h"
#include "img/decoders.h"
#include "img/exif_orientation.h"
#include "platform/system_image.h"

namespace img {

namespace {

// The orientation of the first EXIF segment before the image data; segments are walked by their lengths.
Orientation JPEGOrientation(std::string_view jpeg) {
  std::size_t at = 2;  // past the start-of-image marker
  while (at + 4 <= jpeg.size() && static_cast<uint8_t>(jpeg[at]) == 0xFF) {
    const auto marker = static_cast<uint8_t>(jpeg[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // image data or end: no EXIF before it
    const std::size_t length = BigEndian(jpeg.substr(at + 2, 2));
    if (length < 2 || at + 2 + length > jpeg.size()) break;
    const std::string_view segment = jpeg.substr(at + 4, length - 2);
    if (marker == 0xE1 && segment.starts_with(kEXIFHeader)) return EXIFOrientation(segment.substr(kEXIFHeader.size()));
    at += 2 + length;
  }
  return Orientation::None;
}

// Paints the frame's rows on the canvas and hands every canvas row to the builder.
class CanvasPainter final : public platform::FrameReceiver {
 public:
  CanvasPainter(ImageBuilder& builder, Orientation orientation) : builder_(builder), orientation_(orientation) {}

  base::Error Begin(const platform::FrameLayout& layout) override {
    if (base::Error err = builder_.SetImageSize(layout.CanvasWidth, layout.CanvasHeight, orientation_)) {
      refusal_ = err;
      return err;
    }
    layout_ = layout;
    first_ = std::min(layout.Left, layout.CanvasWidth);
    stop_ = std::min(layout.Left + layout.Width, layout.CanvasWidth);
    row_.assign(static_cast<std::size_t>(layout.CanvasWidth) * 4, 0);
    builder_.Start(Size{layout.CanvasWidth, layout.CanvasHeight}, 4);
    for (; pushed_ < std::min(layout.Top, layout.CanvasHeight); ++pushed_) builder_.PushBlankRow();
    return {};
  }

  void Row(const uint8_t* rgba) override {
    if (pushed_ >= layout_.CanvasHeight) return;  // a frame reaching below the canvas is cut
    ++pushed_;
    if (first_ == 0 && stop_ == layout_.CanvasWidth && layout_.Width == layout_.CanvasWidth) {
      builder_.PushRow(rgba);
      return;
    }
    std::fill(row_.begin(), row_.end(), 0);
    if (stop_ > first_) {
      std::memcpy(&row_[static_cast<std::size_t>(first_) * 4], rgba, static_cast<std::size_t>(stop_ - first_) * 4);
    }
    builder_.PushRow(row_.data());
  }

  // The canvas below the frame.
  void Finish() {
    for (; pushed_ < layout_.CanvasHeight; ++pushed_) builder_.PushBlankRow();
  }

  // A refusal of the builder's (an empty or oversized picture), passed on as it is.
  const base::Error& Refusal() const { return refusal_; }

 private:
  ImageBuilder& builder_;
  Orientation orientation_;
  platform::FrameLayout layout_;
  int first_ = 0;
  int stop_ = 0;
  int pushed_ = 0;
  std::vector<uint8_t> row_;
  base::Error refusal_;
};

base::Error Decode(std::FILE* file, ImageBuilder& builder, const char* format, bool jpeg) {
  auto [bytes, readErr] = ReadStream(file, format);
  if (readErr) return readErr;
  CanvasPainter painter(builder, jpeg ? JPEGOrientation(bytes) : Orientation::None);
  if (base::Error err = platform::DecodeFirstFrame(bytes, painter)) {
    if (painter.Refusal()) return painter.Refusal();
    return base::Error::New(std::string(format) + ": " + err.Message());
  }
  painter.Finish();
  return {};
}

}  // namespace

base::Error DecodeJPEG(std::FILE* file, ImageBuilder& builder) { return Decode(file, builder, "jpeg", true); }
base::Error DecodePNG(std::FILE* file, ImageBuilder& builder) { return Decode(file, builder, "png", false); }
base::Error DecodeGIF(std::FILE* file, ImageBuilder& builder) { return Decode(file, builder, "gif", false); }

}  // namespace img
