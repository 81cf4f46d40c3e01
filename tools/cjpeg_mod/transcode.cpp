// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cjpeg_mod/transcode.h"

#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "cjpeg_mod/encoder.h"
#include "cjpeg_mod/jpeg_scans.h"
#include "cjpeg_mod/scan_split.h"
#include "shared/jpeg_markers.h"
#include "shared/jpeg_reader.h"

namespace tools {

namespace {

// Rows handed from the decoder to the encoders at a time: a whole row of blocks at the largest sampling.
constexpr JDIMENSION kRowsPerBatch = 16;

// The decoder and two encoders, which share the decoder's error manager until the second encoder finishes
// on a thread of its own with workerErrors.
struct TranscodeSession {
  TranscodeSession(std::string_view jpeg, const EncodeSettings& settings) : reader(jpeg), settings(settings) {}

  JpegReader reader;
  const EncodeSettings& settings;
  JpegErrors workerErrors;
  JpegEncoder first{reader.errors};
  JpegEncoder second{reader.errors};
  std::optional<ScanSplit> split;  // nullopt: the first encoder writes every scan
};

// What djpeg -pnm decodes to: grey stays grey, colour becomes RGB. CMYK stays CMYK, unlike djpeg's, so that
// the ink values and the CMYK profile that comes along still fit each other.
J_COLOR_SPACE DecodedColorSpace(J_COLOR_SPACE stored) {
  switch (stored) {
    case JCS_GRAYSCALE:
      return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK:
      return JCS_CMYK;
    default:
      return JCS_RGB;
  }
}

void CopyMarkers(const jpeg_decompress_struct& in, jpeg_compress_struct& out) {
  for (const jpeg_marker_struct* m = in.marker_list; m; m = m->next) {
    if (!IsEncodingMarker(*m)) jpeg_write_marker(&out, m->marker, m->data, m->data_length);
  }
}

void UseScript(jpeg_compress_struct& out, std::vector<jpeg_scan_info>& script) {
  out.scan_info = script.data();
  out.num_scans = static_cast<int>(script.size());
}

// Reads the header and sets the first encoder up for the whole script.
void Prepare(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.reader.cinfo;
  s.reader.ReadHeader();
  in.out_color_space = DecodedColorSpace(in.jpeg_color_space);
  jpeg_start_decompress(&in);
  ConfigureEncoder(in, s.settings, s.first.cinfo);
}

// Decodes the whole input and hands its pixels to the encoders, which keep their coefficients.
void Feed(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.reader.cinfo;
  if (s.split) {
    ConfigureEncoder(in, s.settings, s.second.cinfo);
    UseScript(s.first.cinfo, s.split->scripts[0]);
    UseScript(s.second.cinfo, s.split->scripts[1]);
    jpeg_start_compress(&s.second.cinfo, TRUE);
  }
  jpeg_start_compress(&s.first.cinfo, TRUE);
  CopyMarkers(in, s.first.cinfo);
  JSAMPARRAY rows = (*in.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&in), JPOOL_IMAGE,
                                            in.output_width * in.output_components, kRowsPerBatch);
  while (in.output_scanline < in.output_height) {
    const JDIMENSION count = jpeg_read_scanlines(&in, rows, kRowsPerBatch);
    jpeg_write_scanlines(&s.first.cinfo, rows, count);
    if (s.split) jpeg_write_scanlines(&s.second.cinfo, rows, count);
  }
  // The whole input is read, up to its end marker, before any output is finished.
  jpeg_finish_decompress(&in);
}

void FinishEncoder(JpegEncoder& encoder) { jpeg_finish_compress(&encoder.cinfo); }

bool RunFinish(JpegEncoder& encoder, JpegErrors& errors) {
  encoder.cinfo.err = &errors.base;
  return RunGuarded(errors, FinishEncoder, encoder);
}

// Writes the scans, the second encoder's on a thread of their own.
util::Error Finish(TranscodeSession& s) {
  bool secondDone = true;
  bool firstDone = false;
  {
    std::jthread worker;
    if (s.split) worker = std::jthread([&] { secondDone = RunFinish(s.second, s.workerErrors); });
    firstDone = RunFinish(s.first, s.reader.errors);
  }
  if (!firstDone) return util::Error::New(s.reader.errors.message);
  if (!secondDone) return util::Error::New(s.workerErrors.message);
  return util::Error();
}

std::pair<std::string, util::Error> JoinOutputs(TranscodeSession& s) {
  const std::string firstBytes = s.first.destination.TakeBytes();
  if (!s.split) return {firstBytes, util::Error()};
  const std::string secondBytes = s.second.destination.TakeBytes();
  auto [firstCut, firstErr] = CutAtScans(firstBytes);
  if (firstErr) return {"", firstErr};
  auto [secondCut, secondErr] = CutAtScans(secondBytes);
  if (secondErr) return {"", secondErr};
  const JpegScans* cuts[] = {&firstCut, &secondCut};
  std::vector<std::string_view> scans;
  for (const auto& [encoder, index] : s.split->order) {
    if (index >= cuts[encoder]->scans.size()) return {"", util::Error::New("encoder output: a scan is missing")};
    scans.push_back(cuts[encoder]->scans[index]);
  }
  return {JoinScans(firstCut.header, scans), util::Error()};
}

}  // namespace

std::pair<std::string, util::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings) {
  TranscodeSession session(jpeg, settings);
  JpegErrors& errors = session.reader.errors;
  if (!RunGuarded(errors, Prepare, session)) return {"", util::Error::New(errors.message)};
  const jpeg_compress_struct& whole = session.first.cinfo;
  session.split = SplitScans(std::span<const jpeg_scan_info>(whole.scan_info, whole.num_scans));
  if (!RunGuarded(errors, Feed, session)) return {"", util::Error::New(errors.message)};
  if (auto err = Finish(session)) return {"", err};
  return JoinOutputs(session);
}

}  // namespace tools
