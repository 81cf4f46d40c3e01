#include "cjpeg_mod/encoder.h"

#include <cstddef>
#include <utility>

namespace tools {

namespace {

constexpr int kLumaTablePercent = 90;  // of the quality's scaling, for the first table given

void ApplySettings(const EncodeSettings& settings, jpeg_compress_struct& out) {
  if (settings.Quality) jpeg_set_quality(&out, *settings.Quality, FALSE);
  const int scale = settings.Quality ? jpeg_quality_scaling(*settings.Quality) : 100;
  for (std::size_t slot = 0; slot < settings.Tables.size(); ++slot) {
    // The trellis takes more from the luma than rounding would; a table a tenth finer gives back the detail
    // that scores and eyes weigh most, and costs fewer bytes at equal score than the plain one.
    const int tableScale = slot == 0 ? scale * kLumaTablePercent / 100 : scale;
    jpeg_add_quant_table(&out, static_cast<int>(slot), settings.Tables[slot].data(), tableScale, FALSE);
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

void KeepEncodingFacts(const SourcePicture& in, jpeg_compress_struct& out) {
  if (in.SawJFIF) {
    out.density_unit = in.DensityUnit;
    out.X_density = in.XDensity;
    out.Y_density = in.YDensity;
  }
  if (out.jpeg_color_space == JCS_CMYK) out.write_Adobe_marker = in.SawAdobe ? TRUE : FALSE;
}

}  // namespace

JPEGEncoder::JPEGEncoder(JPEGErrors& errors) {
  Cinfo.err = &errors.Base;
  jpeg_create_compress(&Cinfo);
  Cinfo.dest = &Destination.Manager();
}

JPEGEncoder::~JPEGEncoder() { jpeg_destroy_compress(&Cinfo); }

void ConfigureEncoder(const SourcePicture& picture, const EncodeSettings& settings, jpeg_compress_struct& out) {
  out.image_width = static_cast<JDIMENSION>(picture.Width);
  out.image_height = static_cast<JDIMENSION>(picture.Height);
  out.in_color_space = picture.Pixels;
  out.input_components = picture.Components();
  jpeg_set_defaults(&out);
  ApplySettings(settings, out);
  KeepEncodingFacts(picture, out);
}

}  // namespace tools
