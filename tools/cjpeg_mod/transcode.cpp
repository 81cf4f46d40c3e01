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
  TranscodeSession(std::string_view jpeg, const EncodeSettings& settings) : Reader(jpeg), Settings(settings) {}

  JPEGReader Reader;
  const EncodeSettings& Settings;
  JPEGErrors ColorErrors;
  JPEGErrors LumaErrors;
  JPEGEncoder Color{Reader.Errors};
  JPEGEncoder Luma{Reader.Errors};
  std::optional<ScanSplit> Split;  // nullopt: the colour encoder writes every scan
};

// One thread's share of the work on the rows that the relay carries.
struct RelayJob {
  TranscodeSession& Session;
  RowRelay& Relay;
  JPEGEncoder* Encoder;  // null for the decoder
  int Reader;            // the encoder's number at the relay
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
  jpeg_decompress_struct& in = s.Reader.Cinfo;
  s.Reader.ReadHeader();
  in.out_color_space = DecodedColorSpace(in.jpeg_color_space);
  jpeg_start_decompress(&in);
  ConfigureEncoder(in, s.Settings, s.Color.Cinfo);
}

// Starts the encoders, each on its part of the script; the metadata goes to the colour one, whose header is
// used.
void StartEncoders(TranscodeSession& s) {
  const jpeg_decompress_struct& in = s.Reader.Cinfo;
  if (s.Split) {
    ConfigureEncoder(in, s.Settings, s.Luma.Cinfo, true);
    UseScript(s.Color.Cinfo, s.Split->ColorScript);
    UseScript(s.Luma.Cinfo, s.Split->LumaScript);
    jpeg_start_compress(&s.Luma.Cinfo, TRUE);
  }
  jpeg_start_compress(&s.Color.Cinfo, TRUE);
  CopyMarkers(in, s.Color.Cinfo);
}

// Decodes the whole input, up to its end marker, into the relay; stops early when an encoder gave up.
void Decode(RelayJob& job) {
  jpeg_decompress_struct& in = job.Session.Reader.Cinfo;
  while (in.output_scanline < in.output_height) {
    JSAMPARRAY rows = job.Relay.Claim();
    if (!rows) return;
    job.Relay.Publish(jpeg_read_scanlines(&in, rows, kRowsPerBatch));
  }
  jpeg_finish_decompress(&in);
  job.Relay.Close();
}

// Takes every row from the relay and then writes the scans; stops early when another side gave up.
void Encode(RelayJob& job) {
  jpeg_compress_struct& out = job.Encoder->Cinfo;
  while (true) {
    const auto [rows, count] = job.Relay.Read(job.Reader);
    if (!rows) break;
    jpeg_write_scanlines(&out, rows, count);
    job.Relay.Release(job.Reader);
  }
  if (out.next_scanline == out.image_height) jpeg_finish_compress(&out);
}

// Runs one side of the relay with its own error manager; a failure makes the other sides give up.
bool RunSide(RelayJob job, JPEGErrors& errors, void (*side)(RelayJob&)) {
  const bool done = RunGuarded(errors, side, job);
  if (!done) job.Relay.Abandon();
  return done;
}

// Decodes on this thread while the encoders take the rows on threads of their own and write their scans.
base::Error DecodeAndEncode(TranscodeSession& s) {
  jpeg_decompress_struct& in = s.Reader.Cinfo;
  const int encoders = s.Split ? 2 : 1;
  RowRelay relay(static_cast<std::size_t>(in.output_width) * in.output_components, kRowsPerBatch, encoders);
  s.Color.Cinfo.err = &s.ColorErrors.Base;
  s.Luma.Cinfo.err = &s.LumaErrors.Base;
  bool decoded = false;
  bool colorDone = false;
  bool lumaDone = !s.Split;
  {
    std::jthread colorThread([&] { colorDone = RunSide({s, relay, &s.Color, 0}, s.ColorErrors, Encode); });
    std::jthread lumaThread;
    if (s.Split) {
      lumaThread = std::jthread([&] { lumaDone = RunSide({s, relay, &s.Luma, 1}, s.LumaErrors, Encode); });
    }
    decoded = RunSide({s, relay, nullptr, 0}, s.Reader.Errors, Decode);
  }
  if (!decoded) return base::Error::New(s.Reader.Errors.Message);
  if (!colorDone) return base::Error::New(s.ColorErrors.Message);
  if (!lumaDone) return base::Error::New(s.LumaErrors.Message);
  return base::Error();
}

std::pair<std::string, base::Error> JoinOutputs(TranscodeSession& s) {
  const std::string colorBytes = s.Color.Destination.TakeBytes();
  if (!s.Split) return {colorBytes, base::Error()};
  const std::string lumaBytes = s.Luma.Destination.TakeBytes();
  auto [colorCut, colorErr] = CutAtScans(colorBytes);
  if (colorErr) return {"", colorErr};
  auto [lumaCut, lumaErr] = CutAtScans(lumaBytes);
  if (lumaErr) return {"", lumaErr};
  std::vector<std::string_view> scans;
  for (const auto& [luma, index] : s.Split->Order) {
    const JPEGScans& cut = luma ? lumaCut : colorCut;
    if (index >= cut.Scans.size()) return {"", base::Error::New("encoder output: a scan is missing")};
    scans.push_back(cut.Scans[index]);
  }
  return {JoinScans(colorCut.Header, scans), base::Error()};
}

}  // namespace

std::pair<std::string, base::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings) {
  TranscodeSession session(jpeg, settings);
  JPEGErrors& errors = session.Reader.Errors;
  if (!RunGuarded(errors, Prepare, session)) return {"", base::Error::New(errors.Message)};
  const jpeg_compress_struct& whole = session.Color.Cinfo;
  if (whole.jpeg_color_space == JCS_YCbCr && FullResolution(whole)) {
    session.Split = SplitLumaScans(std::span<const jpeg_scan_info>(whole.scan_info, whole.num_scans));
  }
  if (!RunGuarded(errors, StartEncoders, session)) return {"", base::Error::New(errors.Message)};
  if (auto err = DecodeAndEncode(session)) return {"", err};
  return JoinOutputs(session);
}

}  // namespace tools
