/*
 * Builds Little CMS transforms to sRGB, from an ICC profile or from primaries and a curve, and
 * runs them over 8-bit pixels. Both factories return an empty SRGBTransform when no transform
 * could be made, which ConvertToSRGB tests before it calls Apply. FinishInSRGB joins this to the
 * end of a decode.
 */
#include "img/color_transform.h"

#include "img/decoders.h"

#include <lcms2.h>

#include <memory>

namespace img {

namespace {

// lcms's profiles, closed when the object goes.
struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

cmsUInt32Number InputFormat(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::RGB: return TYPE_RGB_8;
    case PixelLayout::RGBA: return TYPE_RGBA_8;
    case PixelLayout::CMYK: return TYPE_CMYK_8;
    // The _REV format reads the inks inverted: 0 is full ink and 255 is none.
    case PixelLayout::InvertedCMYK: return TYPE_CMYK_8_REV;
  }
  return TYPE_RGB_8;
}

cmsColorSpaceSignature SpaceOf(PixelLayout layout) {
  return layout == PixelLayout::CMYK || layout == PixelLayout::InvertedCMYK ? cmsSigCmykData : cmsSigRgbData;
}

}  // namespace

void SRGBTransform::Deleter::operator()(void* transform) const { cmsDeleteTransform(transform); }

SRGBTransform SRGBTransform::FromICC(std::string_view icc, PixelLayout layout) {
  SRGBTransform result;
  if (icc.empty()) {
    return result;
  }
  const Profile source(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  // The profile's colour space has to match the channels that InputFormat makes lcms read.
  if (!source || cmsGetColorSpace(source.get()) != SpaceOf(layout)) {
    return result;
  }
  const Profile srgb(cmsCreate_sRGBProfile());
  // CMYK goes in as four bytes a pixel and comes out as three, so `to` then needs 3 * count bytes.
  const cmsUInt32Number output = layout == PixelLayout::RGBA ? TYPE_RGBA_8 : TYPE_RGB_8;
  // Without this flag lcms leaves the alpha bytes of the output unwritten.
  const cmsUInt32Number flags = layout == PixelLayout::RGBA ? cmsFLAGS_COPY_ALPHA : 0;
  // lcms returns null when it cannot build the transform, which leaves the result empty. The
  // finished transform no longer needs the two profiles, so they may close on return.
  result.transform_.reset(
      cmsCreateTransform(source.get(), InputFormat(layout), srgb.get(), output, INTENT_RELATIVE_COLORIMETRIC, flags));
  return result;
}

SRGBTransform SRGBTransform::FromPrimaries(const ColorPrimaries& primaries, TransferCurve curve, PixelLayout layout) {
  SRGBTransform result;
  const cmsCIExyY white{primaries.XY[6], primaries.XY[7], 1.0};
  const cmsCIExyYTRIPLE rgb{{primaries.XY[0], primaries.XY[1], 1.0},
                            {primaries.XY[2], primaries.XY[3], 1.0},
                            {primaries.XY[4], primaries.XY[5], 1.0}};
  // The sRGB curve: a linear toe, then a 2.4 power (lcms's parametric type 4).
  const cmsFloat64Number srgbCurve[] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  std::unique_ptr<cmsToneCurve, void (*)(cmsToneCurve*)> tone(nullptr, cmsFreeToneCurve);
  // Each curve maps a stored value to linear light. For the sRGB one, 0.5 gives ((0.5 + 0.055) /
  // 1.055)^2.4, about 0.214, while 0.02 lies below 0.04045 and gives 0.02 / 12.92, about 0.0015.
  switch (curve) {
    case TransferCurve::SRGB: tone.reset(cmsBuildParametricToneCurve(nullptr, 4, srgbCurve)); break;
    case TransferCurve::Gamma22: tone.reset(cmsBuildGamma(nullptr, 2.2)); break;
    case TransferCurve::Gamma28: tone.reset(cmsBuildGamma(nullptr, 2.8)); break;
    case TransferCurve::Linear: tone.reset(cmsBuildGamma(nullptr, 1.0)); break;
  }
  // All three channels borrow the one curve, which tone still owns and frees once.
  cmsToneCurve* curves[3] = {tone.get(), tone.get(), tone.get()};
  const Profile source(cmsCreateRGBProfile(&white, &rgb, curves));
  const Profile srgb(cmsCreate_sRGBProfile());
  if (!source) {
    return result;
  }
  const cmsUInt32Number format = layout == PixelLayout::RGBA ? TYPE_RGBA_8 : TYPE_RGB_8;
  result.transform_.reset(cmsCreateTransform(source.get(), format, srgb.get(), format, INTENT_RELATIVE_COLORIMETRIC,
                                             layout == PixelLayout::RGBA ? cmsFLAGS_COPY_ALPHA : 0));
  return result;
}

void SRGBTransform::Apply(const uint8_t* from, uint8_t* to, size_t count) const {
  // Images are limited far below lcms's 32-bit pixel counts.
  cmsDoTransform(transform_.get(), from, to, static_cast<cmsUInt32Number>(count));
}

// The builder has to outlive the conversion, since the profile is asked of it after Finish.
Image FinishInSRGB(ImageBuilder& builder) {
  Image image = builder.Finish();
  ConvertToSRGB(image, builder.ColorProfile());
  return image;
}

void ConvertToSRGB(Image& image, std::string_view icc) {
  const SRGBTransform transform =
      SRGBTransform::FromICC(icc, image.Channels == 4 ? PixelLayout::RGBA : PixelLayout::RGB);
  if (transform) {
    // Pixels counts bytes, Apply counts pixels: 400 bytes of RGBA are 100 pixels. Input and output
    // have the same pixel size here, which lets the image be overwritten in place.
    transform.Apply(image.Pixels.data(), image.Pixels.data(), image.Pixels.size() / image.Channels);
  }
}

}  // namespace img
