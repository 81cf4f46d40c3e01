// JPEG through libjpeg-turbo, decoded at the smallest DCT scale that keeps twice the thumbnail size, so
// the Mitchell filter still decides the result while most of the work is skipped; the EXIF orientation
// turns the thumbnail upright. libjpeg reports errors by calling back; the callback longjmps to
// RunGuarded, whose frame and the frames it skips hold no object with a destructor.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "img/decoders.h"
#include "img/exif_orientation.h"

namespace img {

namespace {

// Progressive files can carry any number of scans; past this they are hostile, not photos.
constexpr int kMaxScans = 1000;
// Progressive files keep every DCT coefficient of the image: about 2 bytes per pixel and component,
// 600 MB for a 100-megapixel photo. A small file declaring a huge size must not claim more.
constexpr long kMaxDecoderMemory = 1024L << 20;
// A segment's longest possible data, so EXIF is kept whole.
constexpr unsigned kMaxSegmentLength = 0xFFFF;

struct JpegErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
};

class JpegSession {
 public:
  explicit JpegSession(std::FILE* file) {
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.emit_message = OnMessage;
    jpeg_create_decompress(&cinfo);
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    progress.progress_monitor = OnProgress;
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file);
  }
  ~JpegSession() { jpeg_destroy_decompress(&cinfo); }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;

  jpeg_decompress_struct cinfo = {};
  JpegErrorManager errors;
  jpeg_progress_mgr progress = {};
  std::vector<uint8_t> samples;  // one decoded row as libjpeg gives it
  std::vector<uint8_t> rgb;      // the same row as RGB, for CMYK files
  util::Error error;             // a refusal that is not libjpeg's

 private:
  [[noreturn]] static void Fail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(errors->jump, 1);
  }
  [[noreturn]] static void OnError(j_common_ptr cinfo) {
    char* message = reinterpret_cast<JpegErrorManager*>(cinfo->err)->message;
    if (cinfo->err->msg_code == JERR_NO_BACKING_STORE) {
      std::snprintf(message, JMSG_LENGTH_MAX, "image needs more than %ld MB to decode", kMaxDecoderMemory >> 20);
    } else {
      (*cinfo->err->format_message)(cinfo, message);
    }
    Fail(cinfo);
  }
  // Warnings are recoverable glitches, except running out of data: a truncated file is damaged.
  static void OnMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) {
      OnError(cinfo);
    }
  }
  static void OnProgress(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) {
      std::snprintf(reinterpret_cast<JpegErrorManager*>(cinfo->err)->message, JMSG_LENGTH_MAX, "more than %d scans",
                    kMaxScans);
      Fail(cinfo);
    }
  }
};

void ChooseScale(jpeg_decompress_struct& cinfo, Size target) {
  cinfo.scale_denom = 8;
  for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width >= 2u * target.width && cinfo.output_height >= 2u * target.height) {
      return;
    }
  }
  jpeg_calc_output_dimensions(&cinfo);
}

// Adobe writes CMYK inverted; others straight.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
  }
}

// The orientation recorded by the first EXIF segment; an APP1 segment may hold XMP instead.
Orientation ExifOrientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
    const std::string_view data(reinterpret_cast<const char*>(marker->data), marker->data_length);
    if (marker->marker == JPEG_APP0 + 1 && data.starts_with(kExifHeader)) {
      return ExifOrientation(data.substr(kExifHeader.size()));
    }
  }
  return Orientation::kNone;
}

void Decode(JpegSession& s, ThumbnailBuilder& builder) {
  jpeg_save_markers(&s.cinfo, JPEG_APP0 + 1, kMaxSegmentLength);
  jpeg_read_header(&s.cinfo, TRUE);
  if (auto error = builder.SetImageSize(static_cast<int>(s.cinfo.image_width), static_cast<int>(s.cinfo.image_height),
                                        ExifOrientationOf(s.cinfo))) {
    s.error = error;
    return;
  }
  const bool cmyk = s.cinfo.jpeg_color_space == JCS_CMYK || s.cinfo.jpeg_color_space == JCS_YCCK;
  s.cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // Chroma detail below the thumbnail's resolution is not worth the smoother upsampling.
  s.cinfo.do_fancy_upsampling = FALSE;
  ChooseScale(s.cinfo, builder.target());
  jpeg_start_decompress(&s.cinfo);

  const int width = static_cast<int>(s.cinfo.output_width);
  const int height = static_cast<int>(s.cinfo.output_height);
  s.samples.resize(static_cast<size_t>(width) * s.cinfo.output_components);
  s.rgb.resize(static_cast<size_t>(width) * 3);
  builder.Start(Size{width, height}, 3);
  JSAMPROW row = s.samples.data();
  while (s.cinfo.output_scanline < s.cinfo.output_height) {
    jpeg_read_scanlines(&s.cinfo, &row, 1);
    if (cmyk) {
      CmykToRgb(s.samples.data(), s.rgb.data(), width, s.cinfo.saw_Adobe_marker);
      builder.PushRow(s.rgb.data());
    } else {
      builder.PushRow(s.samples.data());
    }
  }
}

bool RunGuarded(JpegSession& session, ThumbnailBuilder& builder) {
  if (setjmp(session.errors.jump)) {
    return false;
  }
  Decode(session, builder);
  return true;
}

}  // namespace

util::Error DecodeJPEG(std::FILE* file, ThumbnailBuilder& builder) {
  JpegSession session(file);
  if (!RunGuarded(session, builder)) {
    return util::Error::New(std::string("jpeg: ") + session.errors.message);
  }
  return session.error;
}

}  // namespace img
