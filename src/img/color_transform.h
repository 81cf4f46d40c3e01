#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "img/image.h"

namespace img {

// How the 8-bit pixels handed to a colour transform are laid out.
enum class PixelLayout { RGB, RGBA, CMYK, InvertedCMYK };

// Primaries and white point as CIE xy chromaticities (red, green, blue, white), and the transfer curve,
// for pictures that describe their colours by numbers instead of an ICC profile (AVIF's nclx).
struct ColorPrimaries {
  float XY[8];
};
enum class TransferCurve { SRGB, Gamma22, Gamma28, Linear };

// A conversion of pixels from the colour space an image describes to sRGB, with Little CMS. The rendering
// intent is relative colorimetric, as browsers show tagged images: colours inside sRGB keep their values,
// those outside are clipped to its edge. RGB gives RGB, RGBA gives RGBA with alpha copied, CMYK gives RGB.
// Made per image; Apply may be called from one thread at a time.
class SRGBTransform {
 public:
  // From an embedded ICC profile. Empty when lcms cannot read the profile or it describes another kind of
  // pixels (a grey profile on colour pixels): those pixels are then taken as they are.
  static SRGBTransform FromICC(std::string_view icc, PixelLayout layout);
  // From primaries and a transfer curve.
  static SRGBTransform FromPrimaries(const ColorPrimaries& primaries, TransferCurve curve, PixelLayout layout);

  explicit operator bool() const { return static_cast<bool>(transform_); }
  // Converts `count` pixels (at most 2^32) from `from` into `to`, which may be the same memory.
  void Apply(const uint8_t* from, uint8_t* to, size_t count) const;

 private:
  struct Deleter {
    void operator()(void* transform) const;
  };
  std::unique_ptr<void, Deleter> transform_;
};

// The image's pixels converted in place to sRGB from the ICC profile they are in; an empty or unusable
// profile leaves them as they are.
void ConvertToSRGB(Image& image, std::string_view icc);

}  // namespace img
