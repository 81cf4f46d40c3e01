// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cjpeg_mod/transcode.h"

#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "cjpeg_mod/encoder.h"
#include "cjpeg_mod/jpeg_scans.h"
#include "cjpeg_mod/row_relay.h"
#include "cjpeg_mod/scan_split.h"
#include "shared/jpeg_markers.h"
#include "shared/jpeg_reader.h"

namespace tools {

namespace {

// Rows handed from the decoder to the encoders at a time: a whole row of blocks at the largest sampling.
constexpr JDIMENSION kRowsPerBatch = 16;

// The decoder and the two encoders, the colour one and the luma one (see ScanSplit). They share the decoder's
// error manager while the main thread sets them up; then each encoder runs on a thread of its own with an
// error manager of its own.
struct TranscodeSession {
  TranscodeSession(std::string_view jpeg, const EncodeSettings& settings) : reader(jpeg), settings(settings) {}

  JpegReader reader;
  const EncodeSettings& settings;
  JpegErrors colorErrors;
  JpegErrors lumaErrors;
  JpegEncoder color{reader.errors};
  JpegEncoder luma{reader.errors};
  std::optional<ScanSplit> split;  // nullopt: the colour encoder writes every scan
};

// One thread's share of the work on the rows that the relay carries.
struct RelayJob {
  TranscodeSession& session;
  RowRelay& relay;
  JpegEncoder* encoder;  // null for the decoder
  int reader;            // the encoder's number at the relay
};

// What djpeg -pnm decodes to: grey stays grey, colour becomes RGB. CMYK stays CMYK, unlike djpeg's, so that
// the ink values and the CMYK profile that comes along still fit each other.
J_COLOR_SPACE DecodedColorSpace(J_COLOR_SPACE stored) {
  switch (stored) {
    case JCS_GRAYSCALE: return JCS_GRAYSCALE;
    case JCS_CMYK:
    case JCS_YCCK: return JCS_CMYK;
    default: return JCS_RGB;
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

// Reads the header and sets the colour encoder up for the whole script.
void Prepare(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.reader.cinfo;
  s.reader.ReadHeader();
  in.out_color_space = DecodedColorSpace(in.jpeg_color_space);
  jpeg_start_decompress(&in);
  ConfigureEncoder(in, s.settings, s.color.cinfo);
}

// Starts the encoders, each on its part of the script; the metadata goes to the colour one, whose header is
// used.
void StartEncoders(TranscodeSession& s) {
  const jpeg_decompress_struct& in = s.reader.cinfo;
  if (s.split) {
    ConfigureEncoder(in, s.settings, s.luma.cinfo, true);
    UseScript(s.color.cinfo, s.split->colorScript);
    UseScript(s.luma.cinfo, s.split->lumaScript);
    jpeg_start_compress(&s.luma.cinfo, TRUE);
  }
  jpeg_start_compress(&s.color.cinfo, TRUE);
  CopyMarkers(in, s.color.cinfo);
}

// Decodes the whole input, up to its end marker, into the relay; stops early when an encoder gave up.
void Decode(RelayJob& job) {
  jpeg_decompress_struct& in = job.session.reader.cinfo;
  while (in.output_scanline < in.output_height) {
    JSAMPARRAY rows = job.relay.Claim();
    if (!rows) return;
    job.relay.Publish(jpeg_read_scanlines(&in, rows, kRowsPerBatch));
  }
  jpeg_finish_decompress(&in);
  job.relay.Close();
}

// Takes every row from the relay and then writes the scans; stops early when another side gave up.
void Encode(RelayJob& job) {
  jpeg_compress_struct& out = job.encoder->cinfo;
  while (true) {
    const auto [rows, count] = job.relay.Read(job.reader);
    if (!rows) break;
    jpeg_write_scanlines(&out, rows, count);
    job.relay.Release(job.reader);
  }
  if (out.next_scanline == out.image_height) jpeg_finish_compress(&out);
}

// Runs one side of the relay with its own error manager; a failure makes the other sides give up.
bool RunSide(RelayJob job, JpegErrors& errors, void (*side)(RelayJob&)) {
  const bool done = RunGuarded(errors, side, job);
  if (!done) job.relay.Abandon();
  return done;
}

// Decodes on this thread while the encoders take the rows on threads of their own and write their scans.
util::Error DecodeAndEncode(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.reader.cinfo;
  const int encoders = s.split ? 2 : 1;
  RowRelay relay(static_cast<std::size_t>(in.output_width) * in.output_components, kRowsPerBatch, encoders);
  s.color.cinfo.err = &s.colorErrors.base;
  s.luma.cinfo.err = &s.lumaErrors.base;
  bool decoded = false;
  bool colorDone = false;
  bool lumaDone = !s.split;
  {
    std::jthread colorThread([&] { colorDone = RunSide({s, relay, &s.color, 0}, s.colorErrors, Encode); });
    std::jthread lumaThread;
    if (s.split) {
      lumaThread = std::jthread([&] { lumaDone = RunSide({s, relay, &s.luma, 1}, s.lumaErrors, Encode); });
    }
    decoded = RunSide({s, relay, nullptr, 0}, s.reader.errors, Decode);
  }
  if (!decoded) return util::Error::New(s.reader.errors.message);
  if (!colorDone) return util::Error::New(s.colorErrors.message);
  if (!lumaDone) return util::Error::New(s.lumaErrors.message);
  return util::Error();
}

std::pair<std::string, util::Error> JoinOutputs(TranscodeSession& s) {
  const std::string colorBytes = s.color.destination.TakeBytes();
  if (!s.split) return {colorBytes, util::Error()};
  const std::string lumaBytes = s.luma.destination.TakeBytes();
  auto [colorCut, colorErr] = CutAtScans(colorBytes);
  if (colorErr) return {"", colorErr};
  auto [lumaCut, lumaErr] = CutAtScans(lumaBytes);
  if (lumaErr) return {"", lumaErr};
  std::vector<std::string_view> scans;
  for (const auto& [luma, index] : s.split->order) {
    const JpegScans& cut = luma ? lumaCut : colorCut;
    if (index >= cut.scans.size()) return {"", util::Error::New("encoder output: a scan is missing")};
    scans.push_back(cut.scans[index]);
  }
  return {JoinScans(colorCut.header, scans), util::Error()};
}

}  // namespace

std::pair<std::string, util::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings) {
  TranscodeSession session(jpeg, settings);
  JpegErrors& errors = session.reader.errors;
  if (!RunGuarded(errors, Prepare, session)) return {"", util::Error::New(errors.message)};
  const jpeg_compress_struct& whole = session.color.cinfo;
  if (whole.jpeg_color_space == JCS_YCbCr && FullResolution(whole)) {
    session.split = SplitLumaScans(std::span<const jpeg_scan_info>(whole.scan_info, whole.num_scans));
  }
  if (!RunGuarded(errors, StartEncoders, session)) return {"", util::Error::New(errors.message)};
  if (auto err = DecodeAndEncode(session)) return {"", err};
  return JoinOutputs(session);
}

}  // namespace tools
