/*
 * Collects decoded rows into an upright image, through a resampler or straight into a buffer. The
 * calls must run in order: SetImageSize, Start, one push for each decoded row from the top, then
 * Finish. Finish moves the pixels out, so it works once per image.
 */
#include "img/image_builder.h"

#include <algorithm>
#include <cstring>

#include "base/format.h"

namespace img {

base::Error CheckImageSize(int64_t width, int64_t height, int64_t limit) {
  if (width <= 0 || height <= 0) {
    return base::Error::New(base::Format("image has no pixels (%dx%d)", width, height));
  }
  // The product is taken in 64 bits, so two large int sides can't wrap below the limit.
  if (width * height > limit) {
    return base::Error::New(
        base::Format("image too large: %dx%d pixels, the limit is %d megapixels", width, height, limit / 1'000'000));
  }
  return {};
}

base::Error ImageBuilder::SetImageSize(int width, int height, Orientation orientation) {
  if (auto error = CheckImageSize(width, height, fit_ == Fit::Full ? kMaxDecodedPixels : kMaxImagePixels)) {
    return error;
  }
  stored_ = {width, height};
  // Fitting the upright size decides the rounding, so the thumbnail is what the turned image would give.
  const Size upright = OrientedSize(stored_, orientation);
  // The outer OrientedSize turns the fitted size back to the stored layout, because rows arrive
  // unturned and Finish turns them last.
  target_ = fit_ == Fit::Full ? stored_ : OrientedSize(ThumbnailSize(upright.Width, upright.Height), orientation);
  orientation_ = orientation;
  return {};
}

void ImageBuilder::Start(Size decoded, int channels) {
  decoded_ = decoded;
  channels_ = channels;
  // Equal sizes need no filtering, so rows are copied directly. From here on, whether resampler_
  // is set decides the path in the push methods and Finish.
  if (decoded == target_) {
    rgba_.resize(static_cast<size_t>(decoded.Width) * decoded.Height * 4);
  } else {
    resampler_.emplace(decoded, target_, channels);
  }
}

void ImageBuilder::PushRow(const uint8_t* row) {
  if (channels_ == 4) {
    NoteTransparency(row);
  }
  if (resampler_) {
    resampler_->PushRow(row);
  } else {
    uint8_t* out = &rgba_[static_cast<size_t>(rowsPushed_) * decoded_.Width * 4];
    for (int x = 0; x < decoded_.Width; ++x, row += channels_, out += 4) {
      std::memcpy(out, row, 3);
      out[3] = channels_ == 4 ? row[3] : 255;
    }
  }
  ++rowsPushed_;
}

void ImageBuilder::PushBlankRow() {
  // Set without looking at pixels, so Finish keeps the alpha channel even if every pushed row is
  // opaque.
  transparent_ = true;
  if (resampler_) {
    resampler_->PushBlankRow();
  } else {
    std::fill_n(&rgba_[static_cast<size_t>(rowsPushed_) * decoded_.Width * 4], decoded_.Width * 4, 0);
  }
  ++rowsPushed_;
}

void ImageBuilder::NoteTransparency(const uint8_t* row) {
  uint8_t all = 255;
  for (int x = 0; x < decoded_.Width; ++x) {
    all &= row[x * 4 + 3];
  }
  // Once set, the flag stays set, as one transparent row is enough to need alpha.
  transparent_ = transparent_ || all != 255;
}

// The turn works on the thumbnail, the smallest the picture gets; an upright image is not copied for it.
Image ImageBuilder::Finish() {
  const Size upright = OrientedSize(target_, orientation_);
  std::vector<uint8_t> rgba = resampler_ ? resampler_->TakePixels() : std::move(rgba_);
  if (orientation_ != Orientation::None) {
    rgba = OrientRGBA(rgba, target_, orientation_);
  }
  return ImageFromRGBA(upright.Width, upright.Height, std::move(rgba), transparent_);
}

}  // namespace img
