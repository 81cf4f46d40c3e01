/*
 * Prepares libjpeg compress objects: JPEGEncoder owns one and ties it to an error handler and a
 * memory destination, while ConfigureEncoder fills one in from a decoder's output size and the
 * settings. The order inside ConfigureEncoder matters, since jpeg_set_defaults reads the input
 * colour space and resets what the later steps adjust.
 */
#include "cjpeg_mod/encoder.h"

#include <cstddef>
#include <utility>

namespace tools {

namespace {

void ApplySettings(const EncodeSettings& settings, jpeg_compress_struct& out) {
  if (settings.Quality) jpeg_set_quality(&out, *settings.Quality, FALSE);
  const int scale = settings.Quality ? jpeg_quality_scaling(*settings.Quality) : 100;
  for (std::size_t slot = 0; slot < settings.Tables.size(); ++slot) {
    // Must follow jpeg_set_quality, which fills slots 0 and 1 and would overwrite these tables. At
    // quality 75 the scale is 50, so an entry of 16 becomes (16 * 50 + 50) / 100 = 8.
    jpeg_add_quant_table(&out, static_cast<int>(slot), settings.Tables[slot].data(), scale, FALSE);
  }
  if (!settings.Sampling.empty()) {
    for (std::size_t c = 0; c < MAX_COMPONENTS; ++c) {
      const auto [h, v] = c < settings.Sampling.size() ? settings.Sampling[c] : std::pair(1, 1);
      out.comp_info[c].h_samp_factor = h;
      out.comp_info[c].v_samp_factor = v;
    }
  }
  jpeg_simple_progression(&out);
  out.optimize_coding = settings.Optimize ? TRUE : FALSE;
}

void KeepEncodingFacts(const jpeg_decompress_struct& in, jpeg_compress_struct& out) {
  if (in.saw_JFIF_marker) {
    out.density_unit = in.density_unit;
    out.X_density = in.X_density;
    out.Y_density = in.Y_density;
  }
  if (out.jpeg_color_space == JCS_CMYK) out.write_Adobe_marker = in.saw_Adobe_marker;
}

}  // namespace

JPEGEncoder::JPEGEncoder(JPEGErrors& errors) {
  // The handler has to be set before jpeg_create_compress, which can already report errors; the
  // destination is set afterwards because that call clears the struct.
  Cinfo.err = &errors.Base;
  jpeg_create_compress(&Cinfo);
  Cinfo.dest = &Destination.Manager();
}

JPEGEncoder::~JPEGEncoder() { jpeg_destroy_compress(&Cinfo); }

void ConfigureEncoder(const jpeg_decompress_struct& in, J_COLOR_SPACE pixels, const EncodeSettings& settings,
                      jpeg_compress_struct& out) {
  out.image_width = in.output_width;
  out.image_height = in.output_height;
  out.in_color_space = pixels;
  out.input_components = pixels == JCS_GRAYSCALE ? 1 : pixels == JCS_CMYK ? 4 : 3;
  jpeg_set_defaults(&out);
  ApplySettings(settings, out);
  KeepEncodingFacts(in, out);
}

}  // namespace tools
