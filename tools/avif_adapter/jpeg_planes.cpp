// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "avif_adapter/jpeg_planes.h"

#include <cstring>

#include "shared/jpeg_markers.h"

namespace tools {

namespace {

// Neutral chroma: grey.
constexpr uint8_t kNoChroma = 128;

bool Halved(const avifImage& image) { return image.yuvFormat == AVIF_PIXEL_FORMAT_YUV420; }
// Rounds up, so an odd last column still has a chroma sample: a 4:2:0 picture 5 pixels wide has 3
// chroma samples a row.
uint32_t ChromaWidth(const avifImage& image) { return Halved(image) ? (image.width + 1) / 2 : image.width; }
uint32_t ChromaHeight(const avifImage& image) { return Halved(image) ? (image.height + 1) / 2 : image.height; }

// Copies the samples libjpeg gives, a band of rows of each component at a time, into the image's planes;
// the band may reach past the picture's bottom and right, and that part is dropped.
void CopyBands(jpeg_decompress_struct& in, avifImage& image, int components) {
  // The row buffers come from libjpeg's image pool, which libjpeg releases itself, so a longjmp
  // out of this function leaves nothing here to free.
  JSAMPARRAY bands[3];
  int bandRows[3];
  for (int c = 0; c < components; ++c) {
    const jpeg_component_info& component = in.comp_info[c];
    // With luma sampled 2x2 and chroma 1x1, a band is 16 rows of Y but 8 of Cb and of Cr.
    bandRows[c] = component.v_samp_factor * DCTSIZE;
    bands[c] = (*in.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&in), JPOOL_IMAGE,
                                       component.width_in_blocks * DCTSIZE, bandRows[c]);
  }
  const int lumaBand = in.max_v_samp_factor * DCTSIZE;
  // Each raw read moves output_scanline on by a whole luma band. A 4:2:0 picture 20 rows high
  // takes two reads: the second brings luma rows 16 to 31, of which 16 to 19 are kept, and chroma
  // rows 8 to 15, of which 8 and 9 are kept.
  for (int band = 0; in.output_scanline < in.output_height; ++band) {
    jpeg_read_raw_data(&in, bands, lumaBand);
    for (int c = 0; c < components; ++c) {
      const uint32_t height = c == 0 ? image.height : ChromaHeight(image);
      const uint32_t width = c == 0 ? image.width : ChromaWidth(image);
      for (int row = 0; row < bandRows[c]; ++row) {
        const uint32_t y = static_cast<uint32_t>(band * bandRows[c] + row);
        if (y >= height) break;
        std::memcpy(image.yuvPlanes[c] + static_cast<std::size_t>(y) * image.yuvRowBytes[c], bands[c][row], width);
      }
    }
  }
}

}  // namespace

void JPEGPlanes::ReadHeaderStep(JPEGPlanes& self) { self.reader_.ReadHeader(); }

void JPEGPlanes::CopyPlanesStep(JPEGPlanes& self) {
  jpeg_decompress_struct& in = self.reader_.Cinfo;
  // Raw output skips libjpeg's upsampling and colour conversion, and has to be chosen before
  // jpeg_start_decompress, which sets up the decoder accordingly.
  in.raw_data_out = TRUE;
  in.out_color_space = in.jpeg_color_space;
  jpeg_start_decompress(&in);
  CopyBands(in, *self.image_, in.num_components);
  jpeg_finish_decompress(&in);
}

void JPEGPlanes::DecodeRGBStep(JPEGPlanes& self) {
  jpeg_decompress_struct& in = self.reader_.Cinfo;
  in.out_color_space = JCS_RGB;
  jpeg_start_decompress(&in);
  while (in.output_scanline < in.output_height) {
    // Rows are decoded straight into the pixel buffer, which ReadInto must have allocated with
    // three bytes a pixel to match JCS_RGB.
    JSAMPROW row = self.rgb_.pixels + static_cast<std::size_t>(self.rgb_.rowBytes) * in.output_scanline;
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
}

base::Error JPEGPlanes::LibjpegError() const {
  return base::Error::New(std::string("jpeg: ") + reader_.Errors.Message);
}

// Must succeed before Chroma or ReadInto is called, as both work from the header fields it leaves
// in the reader.
base::Error JPEGPlanes::ReadHeader() {
  if (!RunGuarded(reader_.Errors, ReadHeaderStep, *this)) return LibjpegError();
  metadata_ = ReadJPEGMetadata(reader_.Cinfo.marker_list);
  const J_COLOR_SPACE stored = reader_.Cinfo.jpeg_color_space;
  if (stored == JCS_CMYK || stored == JCS_YCCK) return base::Error::New("jpeg: a CMYK JPEG cannot be made an AVIF");
  return base::Error();
}

// The match is exact because CopyBands does no resampling. A JPEG with luma 2x1 and chroma 1x1
// gets 4:2:0 from Chroma but fails here, its chroma rows being unhalved, and so goes through RGB.
bool JPEGPlanes::SampledAs(avifPixelFormat chroma) const {
  const jpeg_decompress_struct& in = reader_.Cinfo;
  if (in.jpeg_color_space != JCS_YCbCr || in.num_components != 3) return false;
  const int luma = chroma == AVIF_PIXEL_FORMAT_YUV420 ? 2 : 1;
  const jpeg_component_info* c = in.comp_info;
  return c[0].h_samp_factor == luma && c[0].v_samp_factor == luma && c[1].h_samp_factor == 1 &&
         c[1].v_samp_factor == 1 && c[2].h_samp_factor == 1 && c[2].v_samp_factor == 1;
}

avifPixelFormat JPEGPlanes::Chroma() const {
  const jpeg_decompress_struct& in = reader_.Cinfo;
  const jpeg_component_info* c = in.comp_info;
  // A grey JPEG has no second component, so the loop does not run and the answer is 4:4:4.
  for (int i = 1; i < in.num_components; ++i) {
    if (c[i].h_samp_factor < c[0].h_samp_factor || c[i].v_samp_factor < c[0].v_samp_factor) {
      return AVIF_PIXEL_FORMAT_YUV420;
    }
  }
  return AVIF_PIXEL_FORMAT_YUV444;
}

base::Error JPEGPlanes::ReadInto(avifImage& image) {
  const jpeg_decompress_struct& in = reader_.Cinfo;
  image.width = in.image_width;
  image.height = in.image_height;
  image.depth = 8;
  image.yuvFormat = Chroma();
  image_ = &image;
  const bool grey = in.jpeg_color_space == JCS_GRAYSCALE && in.num_components == 1;
  if (SampledAs(image.yuvFormat) || grey) {
    if (avifImageAllocatePlanes(&image, AVIF_PLANES_YUV) != AVIF_RESULT_OK) return base::Error::New("out of memory");
    // Fills whole rows, padding included. A grey JPEG keeps this value, since CopyBands then
    // writes only plane 0; a colour one has it overwritten.
    const std::size_t chromaBytes = static_cast<std::size_t>(image.yuvRowBytes[1]) * ChromaHeight(image);
    std::memset(image.yuvPlanes[1], kNoChroma, chromaBytes);
    std::memset(image.yuvPlanes[2], kNoChroma, chromaBytes);
    if (!RunGuarded(reader_.Errors, CopyPlanesStep, *this)) return LibjpegError();
  } else {
    // Takes the size from the image, so width and height must be set by now; the format and depth
    // must in turn be set before the allocation, which derives the row size from them.
    avifRGBImageSetDefaults(&rgb_, &image);
    rgb_.format = AVIF_RGB_FORMAT_RGB;
    rgb_.depth = 8;
    // libavif's own conversion, as for every picture (avif_input.cpp).
    rgb_.avoidLibYUV = AVIF_TRUE;
    avifRGBImageAllocatePixels(&rgb_);
    const bool decoded = RunGuarded(reader_.Errors, DecodeRGBStep, *this);
    const avifResult converted = decoded ? avifImageRGBToYUV(&image, &rgb_) : AVIF_RESULT_OK;
    // The pixels are freed before either result is looked at, so that both error returns below
    // leave none behind.
    avifRGBImageFreePixels(&rgb_);
    if (!decoded) return LibjpegError();
    if (converted != AVIF_RESULT_OK) return base::Error::New(std::string("avif: ") + avifResultToString(converted));
  }
  return base::Error();
}

}  // namespace tools
