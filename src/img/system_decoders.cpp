// PNG, JPEG and GIF through the system's imaging component, where the build has no codec libraries of its
// own: the file is read whole, its first frame painted on the picture's canvas (transparent around a GIF
// frame that covers part of it, as the library decoders do), and a JPEG turned upright by its EXIF
// orientation, read from the file here. The component converts embedded colour profiles to sRGB itself.
// A GIF's frames are laid on its canvas here; an animated PNG gives its default image alone, the
// component knowing nothing of its frames; WebP and AVIF are not decoded.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "img/animation_canvas.h"
#include "img/byte_order.h"
#include "img/decode_image.h"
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

base::Error DecodeBytes(std::string_view bytes, ImageBuilder& builder, const char* format, bool jpeg) {
  CanvasPainter painter(builder, jpeg ? JPEGOrientation(bytes) : Orientation::None);
  if (base::Error err = platform::DecodeFrames(bytes, 0, painter)) {
    if (painter.Refusal()) return painter.Refusal();
    return base::Error::New(std::string(format) + ": " + err.Message());
  }
  painter.Finish();
  return {};
}

base::Error Decode(std::FILE* file, ImageBuilder& builder, const char* format, bool jpeg) {
  auto [bytes, readErr] = ReadStream(file, format);
  if (readErr) return readErr;
  return DecodeBytes(bytes, builder, format, jpeg);
}

// Lays each GIF frame on the canvas as it arrives and keeps a picture of the frames wanted.
class FrameCollector final : public platform::FrameReceiver {
 public:
  FrameCollector(const std::vector<int>& indices, std::vector<Image>& frames) : indices_(indices), frames_(frames) {}

  base::Error Begin(const platform::FrameLayout& layout) override {
    Finish();
    if (!canvas_) {
      if (base::Error err = CheckImageSize(layout.CanvasWidth, layout.CanvasHeight, kMaxDecodedPixels)) {
        refusal_ = err;
        return err;
      }
      canvas_.emplace(layout.CanvasWidth, layout.CanvasHeight);
    }
    layout_ = layout;
    pixels_.clear();
    pixels_.reserve(static_cast<std::size_t>(layout.Width) * layout.Height * 4);
    return {};
  }

  void Row(const uint8_t* rgba) override { pixels_.insert(pixels_.end(), rgba, rgba + layout_.Width * 4); }

  // Lays the frame received last on the canvas.
  void Finish() {
    if (!canvas_ || pixels_.empty()) return;
    const Disposal disposal = layout_.Disposal == 2   ? Disposal::Clear
                              : layout_.Disposal == 3 ? Disposal::Restore
                                                      : Disposal::Keep;
    canvas_->Draw({layout_.Left, layout_.Top, layout_.Width, layout_.Height}, pixels_.data(), true, disposal);
    if (next_ < indices_.size() && indices_[next_] == received_) {
      frames_.push_back(canvas_->Picture());
      ++next_;
    }
    canvas_->Dispose();
    pixels_.clear();
    ++received_;
  }

  const base::Error& Refusal() const { return refusal_; }

 private:
  const std::vector<int>& indices_;
  std::vector<Image>& frames_;
  std::optional<AnimationCanvas> canvas_;
  platform::FrameLayout layout_;
  std::vector<uint8_t> pixels_;
  std::size_t next_ = 0;
  int received_ = 0;
  base::Error refusal_;
};

base::Error NotInThisBuild(const char* format) {
  return base::Error::New(std::string("decoding ") + format + " is not available in this build");
}

}  // namespace

Image FinishInSRGB(ImageBuilder& builder) { return builder.Finish(); }

base::Error DecodePNGFrames(std::FILE* file, const std::vector<int>&, std::vector<Image>& frames) {
  ImageBuilder builder(ImageBuilder::Fit::Full);
  if (base::Error err = DecodePNG(file, builder)) return err;
  frames.push_back(builder.Finish());
  return {};
}

base::Error DecodeGIFFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames) {
  auto [bytes, readErr] = ReadStream(file, "gif");
  if (readErr) return readErr;
  FrameCollector collector(indices, frames);
  if (base::Error err = platform::DecodeFrames(bytes, indices.back(), collector)) {
    if (collector.Refusal()) return collector.Refusal();
    return base::Error::New("gif: " + err.Message());
  }
  collector.Finish();
  return {};
}

bool DecodesFormat(std::string_view format) { return format == "jpg" || format == "png" || format == "gif"; }

base::Error DecodeWebPFrames(std::FILE*, const std::vector<int>&, std::vector<Image>&) {
  return NotInThisBuild("WebP");
}

base::Error DecodeAVIFFrames(std::FILE*, const std::vector<int>&, std::vector<Image>&) {
  return NotInThisBuild("AVIF");
}

base::Error DecodeJPEG(std::FILE* file, ImageBuilder& builder) { return Decode(file, builder, "jpeg", true); }
base::Error DecodeJPEG(std::string_view jpeg, ImageBuilder& builder) {
  return DecodeBytes(jpeg, builder, "jpeg", true);
}
base::Error DecodePNG(std::FILE* file, ImageBuilder& builder) { return Decode(file, builder, "png", false); }
base::Error DecodeGIF(std::FILE* file, ImageBuilder& builder) { return Decode(file, builder, "gif", false); }

}  // namespace img
