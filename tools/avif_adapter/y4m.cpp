/*
 * Writes a text header and then the planes in Y, U, V order with their row padding stripped, so
 * the chroma sizes computed for the planes must agree with the layout tag in the header.
 */
#include "avif_adapter/y4m.h"

#include "base/format.h"

namespace tools {

namespace {

// Center-sited chroma, as a JPEG's, for 4:2:0.
const char* ColourSpaceOf(const avifImage& image) {
  if (image.yuvFormat == AVIF_PIXEL_FORMAT_YUV420) return "C420jpeg";
  return image.alphaPlane ? "C444alpha" : "C444";
}

void AppendPlane(std::string& out, const uint8_t* plane, uint32_t rowBytes, uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) {
    // Rows start rowBytes apart but just width bytes of each are kept, since a reader of the
    // stream expects no padding. The offset is widened to size_t so that it can't wrap at 32 bits
    // on a large plane.
    out.append(reinterpret_cast<const char*>(plane + static_cast<std::size_t>(y) * rowBytes), width);
  }
}

}  // namespace

std::string Y4MOf(const avifImage& image) {
  std::string out = base::Format("YUV4MPEG2 W%d H%d F25:1 Ip A1:1 %s XCOLORRANGE=FULL\nFRAME\n", image.width,
                                 image.height, ColourSpaceOf(image));
  const bool halved = image.yuvFormat == AVIF_PIXEL_FORMAT_YUV420;
  // Odd sizes round up: a 5x3 picture in 4:2:0 has chroma planes of 3x2.
  const uint32_t chromaWidth = halved ? (image.width + 1) / 2 : image.width;
  const uint32_t chromaHeight = halved ? (image.height + 1) / 2 : image.height;
  out.reserve(out.size() + static_cast<std::size_t>(image.width) * image.height * (image.alphaPlane ? 4 : 3));
  AppendPlane(out, image.yuvPlanes[AVIF_CHAN_Y], image.yuvRowBytes[AVIF_CHAN_Y], image.width, image.height);
  AppendPlane(out, image.yuvPlanes[AVIF_CHAN_U], image.yuvRowBytes[AVIF_CHAN_U], chromaWidth, chromaHeight);
  AppendPlane(out, image.yuvPlanes[AVIF_CHAN_V], image.yuvRowBytes[AVIF_CHAN_V], chromaWidth, chromaHeight);
  if (image.alphaPlane) AppendPlane(out, image.alphaPlane, image.alphaRowBytes, image.width, image.height);
  return out;
}

}  // namespace tools
