// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cjpeg_mod/source_picture.h"

#include <algorithm>

#include "shared/jpeg_markers.h"
#include "shared/jpeg_reader.h"

namespace tools {

namespace {

constexpr int kPadding = 32;  // the widest MCU: 8 samples times the largest sampling factor, 4

struct DecodeSession {
  explicit DecodeSession(std::string_view jpeg) : Reader(jpeg) {}

  JPEGReader Reader;
  SourcePicture Picture;
  std::vector<JSAMPLE> Row;
};

J_COLOR_SPACE DecodedColorSpace(J_COLOR_SPACE stored) {
  switch (stored) {
    case JCS_GRAYSCALE: return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK: return JCS_CMYK;
    case JCS_YCbCr: return JCS_YCbCr;
    default: return JCS_RGB;
  }
}

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// JFIF's YCbCr of an RGB pixel, in 16-bit fixed point, rounded.
void ToYCbCr(const JSAMPLE* rgb, JSAMPLE* ycc) {
  const int r = rgb[0];
  const int g = rgb[1];
  const int b = rgb[2];
  constexpr int kHalf = 1 << 15;
  constexpr int kCentre = 128 << 16;
  ycc[0] = Clamp((19595 * r + 38470 * g + 7471 * b + kHalf) >> 16);
  ycc[1] = Clamp((-11059 * r - 21709 * g + 32768 * b + kCentre + kHalf) >> 16);
  ycc[2] = Clamp((32768 * r - 27439 * g - 5329 * b + kCentre + kHalf) >> 16);
}

int RoundUp(int value) { return (value + kPadding - 1) / kPadding * kPadding; }

void ReadFacts(DecodeSession& s) {
  jpeg_decompress_struct& in = s.Reader.Cinfo;
  SourcePicture& p = s.Picture;
  s.Reader.ReadHeader();
  in.out_color_space = DecodedColorSpace(in.jpeg_color_space);
  jpeg_start_decompress(&in);
  p.Width = static_cast<int>(in.output_width);
  p.Height = static_cast<int>(in.output_height);
  p.Pixels = in.out_color_space == JCS_RGB ? JCS_YCbCr : in.out_color_space;
  p.PaddedWidth = RoundUp(p.Width);
  p.PaddedHeight = RoundUp(p.Height);
  p.SawJFIF = in.saw_JFIF_marker;
  p.DensityUnit = in.density_unit;
  p.XDensity = in.X_density;
  p.YDensity = in.Y_density;
  p.SawAdobe = in.saw_Adobe_marker;
  p.MakePlanes(in.output_components);
  s.Row.resize(static_cast<std::size_t>(p.Width) * in.output_components);
}

// Splits each decoded row into the planes, repeating the last column, then repeats the last row.
void ReadRows(DecodeSession& s) {
  jpeg_decompress_struct& in = s.Reader.Cinfo;
  SourcePicture& p = s.Picture;
  const int components = p.Components();
  const bool rgb = in.out_color_space == JCS_RGB;
  JSAMPROW row = s.Row.data();
  while (in.output_scanline < in.output_height) {
    const int y = static_cast<int>(in.output_scanline);
    jpeg_read_scanlines(&in, &row, 1);
    if (rgb) {
      for (int x = 0; x < p.Width; ++x) ToYCbCr(&row[x * 3], &row[x * 3]);
    }
    for (int c = 0; c < components; ++c) {
      std::uint8_t* plane = p.Row(c, y);
      for (int x = 0; x < p.Width; ++x) plane[x] = row[x * components + c];
      std::fill(plane + p.Width, plane + p.PaddedWidth, plane[p.Width - 1]);
    }
  }
  for (int c = 0; c < components; ++c) {
    for (int y = p.Height; y < p.PaddedHeight; ++y) std::copy_n(p.Row(c, p.Height - 1), p.PaddedWidth, p.Row(c, y));
  }
}

// Reads the input to its end marker; the markers come along first, since the decoder keeps them until then.
void Finish(DecodeSession& s) {
  for (const jpeg_marker_struct* m = s.Reader.Cinfo.marker_list; m; m = m->next) {
    if (!IsEncodingMarker(*m)) {
      s.Picture.Markers.push_back({m->marker, std::string(reinterpret_cast<const char*>(m->data), m->data_length)});
    }
  }
  jpeg_finish_decompress(&s.Reader.Cinfo);
}

}  // namespace

std::pair<SourcePicture, base::Error> DecodeSource(std::string_view jpeg) {
  DecodeSession session(jpeg);
  JPEGErrors& errors = session.Reader.Errors;
  for (auto step : {ReadFacts, ReadRows, Finish}) {
    if (!RunGuarded(errors, step, session)) return {SourcePicture(), base::Error::New(errors.Message)};
  }
  return {std::move(session.Picture), base::Error()};
}

}  // namespace tools
