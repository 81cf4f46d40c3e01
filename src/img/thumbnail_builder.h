#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "img/mitchell_resampler.h"
#include "img/orientation.h"
#include "img/thumbnail.h"
#include "img/thumbnail_size.h"
#include "base/error.h"

namespace img {

// Images above this many pixels are refused rather than decoded without bound.
inline constexpr int64_t kMaxImagePixels = 500'000'000;

// An error unless width x height is a non-empty image within kMaxImagePixels.
base::Error CheckImageSize(int64_t width, int64_t height);

// Receives the rows of one decoded image, top to bottom, and turns them into its thumbnail: shrunk with
// the Mitchell filter when larger than the thumbnail size, kept as it is otherwise, then turned upright;
// RGBA only when some pixel is not opaque. Used by the decoders, one instance per image, one thread.
class ThumbnailBuilder {
 public:
  // Takes the image's size as stored and the turn that puts it upright, and works out the thumbnail's size
  // from the upright one; an error for an empty or oversized image.
  [[nodiscard]] base::Error SetImageSize(int width, int height, Orientation orientation = Orientation::None);
  // The thumbnail's size as stored, before the turn: what the rows are shrunk to.
  Size Target() const { return target_; }

  // Starts taking rows of `decoded` size (a decoder may reduce the image on its own while decoding, never
  // below target()) with `channels` (3: RGB, 4: RGBA) 8-bit samples per pixel.
  void Start(Size decoded, int channels);
  void PushRow(const uint8_t* row);
  // A row of fully transparent pixels, as a GIF's screen has around its frame; cheap however wide.
  void PushBlankRow();

  // The thumbnail, upright, once every row was pushed.
  Image Finish();

 private:
  void NoteTransparency(const uint8_t* row);

  Size target_;
  Orientation orientation_ = Orientation::None;
  Size decoded_;
  int channels_ = 3;
  int rowsPushed_ = 0;
  bool transparent_ = false;
  std::optional<MitchellResampler> resampler_;
  std::vector<uint8_t> rgba_;  // the image kept at its own size
};

}  // namespace img
