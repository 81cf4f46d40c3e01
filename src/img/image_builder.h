#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "img/mitchell_resampler.h"
#include "img/orientation.h"
#include "img/thumbnail.h"
#include "img/thumbnail_size.h"
#include "base/error.h"

namespace img {

// Images above this many pixels are refused rather than decoded without bound. A thumbnail streams
// through a small buffer; a full decoding keeps every pixel, four bytes each.
inline constexpr int64_t kMaxImagePixels = 500'000'000;
inline constexpr int64_t kMaxDecodedPixels = 100'000'000;

// An error unless width x height is a non-empty image within `limit` pixels.
base::Error CheckImageSize(int64_t width, int64_t height, int64_t limit = kMaxImagePixels);

// Receives the rows of one decoded image, top to bottom, and turns them into its thumbnail (shrunk with
// the Mitchell filter when larger than the thumbnail size, kept as it is otherwise) or, for a full
// decoding, keeps them; then turns the image upright. RGBA only when some pixel is not opaque. Used by
// the decoders, one instance per image, one thread.
class ImageBuilder {
 public:
  enum class Fit { Thumbnail, Full };
  explicit ImageBuilder(Fit fit = Fit::Thumbnail) : fit_(fit) {}

  // Takes the image's size as stored and the turn that puts it upright, and works out the thumbnail's size
  // from the upright one; an error for an empty or oversized image.
  [[nodiscard]] base::Error SetImageSize(int width, int height, Orientation orientation = Orientation::None);
  // The result's size as stored, before the turn: what the rows are shrunk to.
  Size Target() const { return target_; }
  // True when the rows are shrunk: a decoder may then spare detail the result cannot show.
  bool Shrinks() const { return target_ != stored_; }

  // The ICC profile embedded in the image, which its pixels are in; none means sRGB.
  void SetColorProfile(std::string icc) { colorProfile_ = std::move(icc); }
  const std::string& ColorProfile() const { return colorProfile_; }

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

  Fit fit_;
  Size stored_;
  Size target_;
  std::string colorProfile_;
  Orientation orientation_ = Orientation::None;
  Size decoded_;
  int channels_ = 3;
  int rowsPushed_ = 0;
  bool transparent_ = false;
  std::optional<MitchellResampler> resampler_;
  std::vector<uint8_t> rgba_;  // the image kept at its own size
};

}  // namespace img
