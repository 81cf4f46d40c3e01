// AVIF through libavif and its default AV1 decoder, frame after frame, converted to 8-bit straight RGBA.
// The colours are an ICC profile's when the file has one, else those its nclx numbers describe (primaries
// other than sRGB's, or a gamma or linear curve, are converted; the HDR curves PQ and HLG are taken as
// sRGB's, not tone-mapped). The `irot` and `imir` transforms turn the picture as a viewer shows it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <avif/avif.h>

#include "img/color_transform.h"
#include "img/decoders.h"
#include "img/orientation.h"

namespace img {

namespace {

struct DecoderCloser {
  void operator()(avifDecoder* decoder) const { avifDecoderDestroy(decoder); }
};

base::Error Failure(const avifDecoder& decoder, avifResult result) {
  std::string text = std::string("avif: ") + avifResultToString(result);
  if (decoder.diag.error[0] != '\0') {
    text += std::string(": ") + decoder.diag.error;
  }
  return base::Error::New(text);
}

// The turn that puts the picture upright: irot's anticlockwise quarter turns, then imir's mirror (mode 0
// exchanges top and bottom, 1 left and right), as one EXIF orientation.
Orientation OrientationOf(const avifImage& image) {
  const int turns = image.transformFlags & AVIF_TRANSFORM_IROT ? image.irot.angle & 3 : 0;
  const int mirror = image.transformFlags & AVIF_TRANSFORM_IMIR ? (image.imir.mode ? 2 : 1) : 0;
  static constexpr Orientation kTable[4][3] = {
      {Orientation::None, Orientation::Flip, Orientation::Mirror},
      {Orientation::Rotate270, Orientation::Transpose, Orientation::Transverse},
      {Orientation::Rotate180, Orientation::Mirror, Orientation::Flip},
      {Orientation::Rotate90, Orientation::Transverse, Orientation::Transpose},
  };
  return kTable[turns][mirror];
}

// The conversion the nclx numbers call for; empty for sRGB's own (or unspecified) primaries and curve.
SRGBTransform TransformOf(const avifImage& image) {
  const bool srgbPrimaries =
      image.colorPrimaries == AVIF_COLOR_PRIMARIES_BT709 || image.colorPrimaries == AVIF_COLOR_PRIMARIES_UNSPECIFIED;
  TransferCurve curve = TransferCurve::SRGB;
  switch (image.transferCharacteristics) {
    case AVIF_TRANSFER_CHARACTERISTICS_BT470M: curve = TransferCurve::Gamma22; break;
    case AVIF_TRANSFER_CHARACTERISTICS_BT470BG: curve = TransferCurve::Gamma28; break;
    case AVIF_TRANSFER_CHARACTERISTICS_LINEAR: curve = TransferCurve::Linear; break;
    default: break;
  }
  if (srgbPrimaries && curve == TransferCurve::SRGB) {
    return {};
  }
  ColorPrimaries primaries;
  avifColorPrimariesGetValues(srgbPrimaries ? avifColorPrimaries{AVIF_COLOR_PRIMARIES_BT709} : image.colorPrimaries,
                              primaries.XY);
  return SRGBTransform::FromPrimaries(primaries, curve, PixelLayout::RGBA);
}

base::Error TakePicture(const avifDecoder& decoder, std::vector<Image>& frames) {
  const avifImage& image = *decoder.image;
  if (auto error = CheckImageSize(image.width, image.height, kMaxDecodedPixels)) {
    return error;
  }
  avifRGBImage rgb;
  avifRGBImageSetDefaults(&rgb, decoder.image);
  rgb.format = AVIF_RGB_FORMAT_RGBA;
  rgb.depth = 8;
  rgb.alphaPremultiplied = AVIF_FALSE;
  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
  rgb.pixels = rgba.data();
  rgb.rowBytes = image.width * 4;
  if (const avifResult result = avifImageYUVToRGB(decoder.image, &rgb); result != AVIF_RESULT_OK) {
    return Failure(decoder, result);
  }
  if (image.icc.size == 0) {
    if (const SRGBTransform transform = TransformOf(image)) {
      transform.Apply(rgba.data(), rgba.data(), rgba.size() / 4);
    }
  }
  const Size stored{static_cast<int>(image.width), static_cast<int>(image.height)};
  const Orientation orientation = OrientationOf(image);
  if (orientation != Orientation::None) {
    rgba = OrientRGBA(rgba, stored, orientation);
  }
  const Size upright = OrientedSize(stored, orientation);
  const bool alpha = HasTransparency(rgba);
  frames.push_back(ImageFromRGBA(upright.Width, upright.Height, std::move(rgba), alpha));
  ConvertToSRGB(frames.back(), std::string_view(reinterpret_cast<const char*>(image.icc.data), image.icc.size));
  return {};
}

}  // namespace

base::Error DecodeAVIFFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames) {
  auto [bytes, readErr] = ReadStream(file, "avif");
  if (readErr) {
    return readErr;
  }
  const std::unique_ptr<avifDecoder, DecoderCloser> decoder(avifDecoderCreate());
  if (!decoder) {
    return base::Error::New("avif: out of memory");
  }
  decoder->maxThreads = 1;
  decoder->imageSizeLimit = static_cast<uint32_t>(kMaxDecodedPixels);
  avifResult result =
      avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (result == AVIF_RESULT_OK) {
    result = avifDecoderParse(decoder.get());
  }
  if (result != AVIF_RESULT_OK) {
    return Failure(*decoder, result);
  }
  size_t next = 0;
  for (int index = 0; next < indices.size(); ++index) {
    if (result = avifDecoderNextImage(decoder.get()); result != AVIF_RESULT_OK) {
      return Failure(*decoder, result);
    }
    if (index == indices[next]) {
      if (auto error = TakePicture(*decoder, frames)) {
        return error;
      }
      ++next;
    }
  }
  return {};
}

}  // namespace img
