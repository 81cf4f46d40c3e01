// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cjpeg_mod/transcode.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "cjpeg_mod/block_transform.h"
#include "cjpeg_mod/encoder.h"
#include "cjpeg_mod/quantize.h"
#include "cjpeg_mod/scan_search.h"
#include "shared/jpeg_markers.h"
#include "shared/jpeg_reader.h"

namespace tools {

namespace {

// Squared quantization steps of error that the trellis pays for one bit saved. High-rate theory gives about
// 0.12 for mean squared error; less keeps more of the detail that perceptual scores weigh, and was worth
// more bytes at equal score on real photos.
constexpr float kLambda = 0.05F;

// The decoder and the encoder, which shares the decoder's error manager, and what passes between them: the
// transformed blocks and the quantized ones, which live in coefficient arrays of the encoder's.
struct TranscodeSession {
  TranscodeSession(std::string_view jpeg, const EncodeSettings& settings) : Reader(jpeg), Settings(settings) {}

  JPEGReader Reader;
  const EncodeSettings& Settings;
  JPEGEncoder Encoder{Reader.Errors};
  bool RGBRows = false;  // the decoder gives RGB, which the encoder stores as YCbCr
  std::vector<ComponentDCT> Blocks;
  std::optional<BlockTransform> Transform;
  std::vector<jvirt_barray_ptr> Arrays;
  std::vector<JBLOCKARRAY> Quantized;
  std::vector<jpeg_scan_info> Script;
};

// What the decoder gives and the encoder takes: grey stays grey, CMYK stays CMYK (so that the inks and the
// CMYK profile that comes along still fit each other), YCbCr comes as it is stored. Other colour spaces
// come as RGB.
J_COLOR_SPACE DecodedColorSpace(J_COLOR_SPACE stored) {
  switch (stored) {
    case JCS_GRAYSCALE: return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK: return JCS_CMYK;
    case JCS_YCbCr: return JCS_YCbCr;
    default: return JCS_RGB;
  }
}

void CopyMarkers(const jpeg_decompress_struct& in, jpeg_compress_struct& out) {
  for (const jpeg_marker_struct* m = in.marker_list; m; m = m->next) {
    if (!IsEncodingMarker(*m)) jpeg_write_marker(&out, m->marker, m->data, m->data_length);
  }
}

// Reads the header and sets the encoder up.
void Prepare(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.Reader.Cinfo;
  s.Reader.ReadHeader();
  in.out_color_space = DecodedColorSpace(in.jpeg_color_space);
  jpeg_start_decompress(&in);
  s.RGBRows = in.out_color_space == JCS_RGB;
  ConfigureEncoder(in, s.RGBRows ? JCS_YCbCr : in.out_color_space, s.Settings, s.Encoder.Cinfo);
}

// Decodes every row of the input into transformed blocks, an MCU row at a time.
void Decode(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.Reader.Cinfo;
  BlockTransform& transform = *s.Transform;
  while (in.output_scanline < in.output_height) {
    int filled = 0;
    while (filled < transform.RowCount() && in.output_scanline < in.output_height) {
      filled += static_cast<int>(
          jpeg_read_scanlines(&in, transform.Rows() + filled, static_cast<JDIMENSION>(transform.RowCount() - filled)));
    }
    transform.Transform(filled);
  }
}

// The encoder's coefficient arrays, zeroed, each held whole in memory and open for writing.
void MakeArrays(TranscodeSession& s) {
  jpeg_compress_struct& out = s.Encoder.Cinfo;
  for (const ComponentDCT& blocks : s.Blocks) {
    s.Arrays.push_back((*out.mem->request_virt_barray)(
        reinterpret_cast<j_common_ptr>(&out), JPOOL_IMAGE, TRUE, static_cast<JDIMENSION>(blocks.PaddedWidth),
        static_cast<JDIMENSION>(blocks.PaddedHeight), static_cast<JDIMENSION>(blocks.PaddedHeight)));
  }
  (*out.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&out));
  for (std::size_t c = 0; c < s.Blocks.size(); ++c) {
    s.Quantized.push_back((*out.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&out), s.Arrays[c], 0,
                                                         static_cast<JDIMENSION>(s.Blocks[c].PaddedHeight), TRUE));
  }
}

// Each component on a thread of its own; nothing here calls libjpeg.
void QuantizeAll(TranscodeSession& s) {
  const jpeg_compress_struct& out = s.Encoder.Cinfo;
  const TrellisSettings settings{kLambda};
  std::vector<std::jthread> threads;
  for (std::size_t c = 0; c < s.Blocks.size(); ++c) {
    const JQUANT_TBL& table = *out.quant_tbl_ptrs[out.comp_info[c].quant_tbl_no];
    threads.emplace_back([&, c] { QuantizeComponent(s.Blocks[c], table, settings, s.Quantized[c]); });
  }
}

// Writes the file, then reads the input to its end marker: the decoder keeps the markers until then.
void Write(TranscodeSession& s) {
  jpeg_compress_struct& out = s.Encoder.Cinfo;
  out.scan_info = s.Script.data();
  out.num_scans = static_cast<int>(s.Script.size());
  jpeg_write_coefficients(&out, s.Arrays.data());
  CopyMarkers(s.Reader.Cinfo, out);
  jpeg_finish_compress(&out);
  jpeg_finish_decompress(&s.Reader.Cinfo);
}

void ChooseScript(TranscodeSession& s) {
  const jpeg_compress_struct& out = s.Encoder.Cinfo;
  std::vector<ComponentCoefficients> components;
  int maxH = 1;
  int maxV = 1;
  for (std::size_t c = 0; c < s.Blocks.size(); ++c) {
    const jpeg_component_info& comp = out.comp_info[c];
    components.push_back({s.Quantized[c], s.Blocks[c].WidthInBlocks, s.Blocks[c].HeightInBlocks, comp.h_samp_factor,
                          comp.v_samp_factor, comp.dc_tbl_no});
    maxH = std::max(maxH, comp.h_samp_factor);
    maxV = std::max(maxV, comp.v_samp_factor);
  }
  s.Script = SmallestScript(components, out.jpeg_color_space == JCS_YCbCr,
                            s.Blocks[0].PaddedWidth / out.comp_info[0].h_samp_factor,
                            s.Blocks[0].PaddedHeight / out.comp_info[0].v_samp_factor);
}

}  // namespace

std::pair<std::string, base::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings) {
  TranscodeSession session(jpeg, settings);
  JPEGErrors& errors = session.Reader.Errors;
  if (!RunGuarded(errors, Prepare, session)) return {"", base::Error::New(errors.Message)};
  session.Blocks = LayOutBlocks(session.Encoder.Cinfo);
  session.Transform.emplace(session.Encoder.Cinfo, session.RGBRows, session.Blocks);
  if (!RunGuarded(errors, Decode, session)) return {"", base::Error::New(errors.Message)};
  session.Transform.reset();
  if (!RunGuarded(errors, MakeArrays, session)) return {"", base::Error::New(errors.Message)};
  QuantizeAll(session);
  ChooseScript(session);
  if (!RunGuarded(errors, Write, session)) return {"", base::Error::New(errors.Message)};
  return {session.Encoder.Destination.TakeBytes(), base::Error()};
}

}  // namespace tools
