// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cjpeg_mod/picture_encoder.h"

#include <algorithm>
#include <thread>

#include "cjpeg_mod/encoder.h"
#include "cjpeg_mod/quantize.h"
#include "cjpeg_mod/scan_search.h"

namespace tools {

namespace {

// Squared quantization steps of error that the trellis pays for one bit saved. High-rate theory gives about
// 0.12 for mean squared error; less keeps more of the luma detail that perceptual scores weigh, and was
// worth more bytes at equal score on real photos. The chroma of YCbCr shows far less: dropping its
// detail at twenty times the luma's rate saved more bytes than it cost score.
constexpr float kLumaLambda = 0.05F;
constexpr float kChromaLambda = 1.0F;

// One encode: the compress object with its coefficient arrays, and the script chosen for them.
struct EncodeSession {
  EncodeSession(const SourcePicture& picture, const EncodeSettings& settings) : Picture(picture), Settings(settings) {}

  const SourcePicture& Picture;
  const EncodeSettings& Settings;
  JPEGErrors Errors;
  JPEGEncoder Encoder{Errors};
  const std::vector<ComponentDCT>* Blocks = nullptr;
  std::vector<jvirt_barray_ptr> Arrays;
  std::vector<JBLOCKARRAY> Quantized;
  std::vector<jpeg_scan_info> Script;
};

void Configure(EncodeSession& s) { ConfigureEncoder(s.Picture, s.Settings, s.Encoder.Cinfo); }

std::vector<std::pair<int, int>> SamplingOf(const jpeg_compress_struct& out) {
  std::vector<std::pair<int, int>> factors;
  for (int c = 0; c < out.num_components; ++c)
    factors.emplace_back(out.comp_info[c].h_samp_factor, out.comp_info[c].v_samp_factor);
  return factors;
}

// The encoder's coefficient arrays, zeroed, each held whole in memory and open for writing.
void MakeArrays(EncodeSession& s) {
  jpeg_compress_struct& out = s.Encoder.Cinfo;
  for (const ComponentDCT& blocks : *s.Blocks) {
    s.Arrays.push_back((*out.mem->request_virt_barray)(
        reinterpret_cast<j_common_ptr>(&out), JPOOL_IMAGE, TRUE, static_cast<JDIMENSION>(blocks.PaddedWidth),
        static_cast<JDIMENSION>(blocks.PaddedHeight), static_cast<JDIMENSION>(blocks.PaddedHeight)));
  }
  (*out.mem->realize_virt_arrays)(reinterpret_cast<j_common_ptr>(&out));
  for (std::size_t c = 0; c < s.Blocks->size(); ++c) {
    s.Quantized.push_back((*out.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&out), s.Arrays[c], 0,
                                                         static_cast<JDIMENSION>((*s.Blocks)[c].PaddedHeight), TRUE));
  }
}

// Each component on a thread of its own; nothing here calls libjpeg.
void QuantizeAll(EncodeSession& s) {
  const jpeg_compress_struct& out = s.Encoder.Cinfo;
  std::vector<std::jthread> threads;
  for (std::size_t c = 0; c < s.Blocks->size(); ++c) {
    const bool chroma = c > 0 && out.jpeg_color_space == JCS_YCbCr;
    const TrellisSettings settings{chroma ? kChromaLambda : kLumaLambda};
    const JQUANT_TBL* table = out.quant_tbl_ptrs[out.comp_info[c].quant_tbl_no];
    const BlockOrder order{out.comp_info[c].h_samp_factor, out.comp_info[c].v_samp_factor, out.num_components > 1};
    threads.emplace_back([&s, c, settings, table, order] {
      QuantizeComponent((*s.Blocks)[c], *table, settings, order, s.Quantized[c]);
    });
  }
}

void ChooseScript(EncodeSession& s) {
  const jpeg_compress_struct& out = s.Encoder.Cinfo;
  const std::vector<ComponentDCT>& blocks = *s.Blocks;
  std::vector<ComponentCoefficients> components;
  for (std::size_t c = 0; c < blocks.size(); ++c) {
    const jpeg_component_info& comp = out.comp_info[c];
    components.push_back({s.Quantized[c], blocks[c].WidthInBlocks, blocks[c].HeightInBlocks, comp.h_samp_factor,
                          comp.v_samp_factor, comp.dc_tbl_no});
  }
  s.Script = SmallestScript(components, out.jpeg_color_space == JCS_YCbCr,
                            blocks[0].PaddedWidth / out.comp_info[0].h_samp_factor,
                            blocks[0].PaddedHeight / out.comp_info[0].v_samp_factor);
}

void Write(EncodeSession& s) {
  jpeg_compress_struct& out = s.Encoder.Cinfo;
  out.scan_info = s.Script.data();
  out.num_scans = static_cast<int>(s.Script.size());
  jpeg_write_coefficients(&out, s.Arrays.data());
  for (const SavedMarker& m : s.Picture.Markers) {
    jpeg_write_marker(&out, m.Code, reinterpret_cast<const JOCTET*>(m.Data.data()),
                      static_cast<unsigned>(m.Data.size()));
  }
  jpeg_finish_compress(&out);
}

}  // namespace

std::pair<std::string, base::Error> PictureEncoder::Encode(const EncodeSettings& settings) {
  EncodeSession session(picture_, settings);
  JPEGErrors& errors = session.Errors;
  if (!RunGuarded(errors, Configure, session)) return {"", base::Error::New(errors.Message)};
  const std::vector<std::pair<int, int>> sampling = SamplingOf(session.Encoder.Cinfo);
  auto found = blocks_.find(sampling);
  if (found == blocks_.end()) found = blocks_.emplace(sampling, TransformPlanes(picture_, session.Encoder.Cinfo)).first;
  session.Blocks = &found->second;
  if (!RunGuarded(errors, MakeArrays, session)) return {"", base::Error::New(errors.Message)};
  QuantizeAll(session);
  ChooseScript(session);
  if (!RunGuarded(errors, Write, session)) return {"", base::Error::New(errors.Message)};
  return {session.Encoder.Destination.TakeBytes(), base::Error()};
}

}  // namespace tools
