/*
 * Turns the bytes of a PNG, JPEG or GIF file into a libavif image with its metadata attached,
 * ready to encode. ReadAVIFInput picks a reader by the leading bytes; each reader fills the planes
 * and hands its metadata back, which is attached only once reading has succeeded. JPEG planes are
 * read straight into the image, while PNG and GIF pixels share one RGB conversion.
 */
#include "avif_adapter/avif_input.h"

#include <cstdint>
#include <string>

#include "avif_adapter/jpeg_planes.h"
#include "avif_adapter/still_gif.h"
#include "shared/exif_orientation.h"
#include "shared/png_reader.h"

namespace tools {

namespace {

bool HasTransparency(const Pixels& picture) {
  if (picture.Channels != 4) return false;
  // Alpha is the fourth byte of each RGBA pixel, so the scan looks at bytes 3, 7, 11 and so on,
  // and stops at the first value below 255.
  for (std::size_t at = 3; at < picture.Data.size(); at += 4) {
    if (picture.Data[at] != 255) return true;
  }
  return false;
}

base::Error FromJPEG(std::string_view file, avifImage& image, PictureMetadata& metadata) {
  JPEGPlanes jpeg(file);
  // The header has to be read first; the metadata is taken only after both steps succeed.
  if (base::Error err = jpeg.ReadHeader()) return err;
  if (base::Error err = jpeg.ReadInto(image)) return err;
  metadata = jpeg.Metadata();
  return base::Error();
}

// RGB or RGBA pixels converted in 4:4:4; an alpha plane only where some pixel is not opaque. The conversion is
// libavif's own, which every build has, not libyuv's, which Windows builds lack: the same planes everywhere.
base::Error FromPixels(const Pixels& picture, avifImage& image) {
  image.width = static_cast<uint32_t>(picture.Width);
  image.height = static_cast<uint32_t>(picture.Height);
  image.depth = 8;
  image.yuvFormat = AVIF_PIXEL_FORMAT_YUV444;
  avifRGBImage rgb;
  // The defaults take width and height from the image, so its fields are set before this call and
  // the overrides of depth, format and alpha come after it.
  avifRGBImageSetDefaults(&rgb, &image);
  rgb.depth = 8;
  rgb.format = picture.Channels == 4 ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
  rgb.ignoreAlpha = !HasTransparency(picture);
  rgb.avoidLibYUV = AVIF_TRUE;
  // The conversion only reads the pixels; the cast is there because the libavif field is not
  // const.
  rgb.pixels = const_cast<uint8_t*>(picture.Data.data());
  // Rows are packed without padding: 100 RGBA pixels take 400 bytes.
  rgb.rowBytes = static_cast<uint32_t>(picture.Width * picture.Channels);
  const avifResult result = avifImageRGBToYUV(&image, &rgb);
  return result == AVIF_RESULT_OK ? base::Error()
                                  : base::Error::New(std::string("avif: ") + avifResultToString(result));
}

// True when an acTL chunk comes before the image data: an animated PNG, whose default image alone libpng reads.
bool IsAnimatedPNG(std::string_view file) {
  constexpr std::size_t kSignature = 8;
  for (std::size_t at = kSignature; at + 8 <= file.size();) {
    const std::string_view type = file.substr(at + 4, 4);
    if (type == "acTL") return true;
    if (type == "IDAT") return false;
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(file[at + i])); };
    // Steps over length, type and checksum (4 bytes each) plus the data, whose length is
    // big-endian: a 13-byte IHDR at 8 leads to the next chunk at 33.
    at += 12 + (byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3));
  }
  return false;
}

base::Error FromPNG(std::string_view file, avifImage& image, PictureMetadata& metadata) {
  if (IsAnimatedPNG(file)) return base::Error::New("png: an animated PNG cannot be made a still AVIF");
  auto [png, err] = ReadPNG(file, PNGValues::AsStored);
  if (err) return err;
  metadata = std::move(png.Metadata);
  // A stored orientation is overwritten with 1, upright, before the EXIF block is attached; a
  // block without one stays as it was.
  if (const auto orientation = FindEXIFOrientation(metadata.EXIF)) SetEXIFOrientation(metadata.EXIF, *orientation, 1);
  return FromPixels(png.Picture, image);
}

base::Error FromGIF(std::string_view file, avifImage& image, PictureMetadata& metadata) {
  auto [gif, err] = ReadStillGIF(file);
  if (err) return err;
  metadata = std::move(gif.Metadata);
  return FromPixels(gif.Picture, image);
}

// Empty blocks are skipped, so the image carries only the metadata that the source had.
void Attach(const PictureMetadata& metadata, avifImage& image) {
  const auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
  if (!metadata.ICC.empty()) avifImageSetProfileICC(&image, bytes(metadata.ICC), metadata.ICC.size());
  if (!metadata.EXIF.empty()) avifImageSetMetadataExif(&image, bytes(metadata.EXIF), metadata.EXIF.size());
  if (!metadata.XMP.empty()) avifImageSetMetadataXMP(&image, bytes(metadata.XMP), metadata.XMP.size());
  // A profile describes the colours itself; without one they are sRGB's.
  if (metadata.ICC.empty()) {
    image.colorPrimaries = AVIF_COLOR_PRIMARIES_BT709;
    image.transferCharacteristics = AVIF_TRANSFER_CHARACTERISTICS_SRGB;
  }
}

}  // namespace

std::pair<AVIFInput, base::Error> ReadAVIFInput(std::string_view file) {
  AVIFImage image(avifImageCreateEmpty());
  if (!image) return {AVIFInput(), base::Error::New("out of memory")};
  // Range and matrix are set before any reader runs, because the RGB conversion computes the
  // planes from them.
  image->yuvRange = AVIF_RANGE_FULL;
  image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT601;
  PictureMetadata metadata;
  base::Error err;
  // Besides choosing the JPEG reader, this decides the encoder speed returned with the image.
  const bool photograph = file.starts_with("\xFF\xD8");
  if (photograph) {
    err = FromJPEG(file, *image, metadata);
  } else if (file.starts_with("\x89PNG")) {
    err = FromPNG(file, *image, metadata);
  } else if (file.starts_with("GIF8")) {
    err = FromGIF(file, *image, metadata);
  } else {
    err = base::Error::New("avifenc reads PNG, JPEG and GIF files only");
  }
  // On failure the partly filled image is freed on return, and the caller gets an empty input with
  // the error.
  if (err) return {AVIFInput(), err};
  Attach(metadata, *image);
  return {AVIFInput{std::move(image), {SpeedFor(photograph), kFixedQuantizer}}, base::Error()};
}

}  // namespace tools
