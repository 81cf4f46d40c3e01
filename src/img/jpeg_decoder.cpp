// JPEG through libjpeg-turbo, decoded for a thumbnail at the smallest DCT scale that keeps twice its size,
// so the Mitchell filter still decides the result while most of the work is skipped; the EXIF orientation
// turns the image upright. The ICC profile of the APP2 segments goes to the builder; a CMYK image's is
// applied here, to the CMYK rows. libjpeg reports errors by calling back; the callback longjmps to
// RunGuarded, whose frame and the frames it skips hold no object with a destructor.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "img/color_transform.h"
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

struct JPEGErrorManager {
  jpeg_error_mgr Base;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
};

class JPEGSession {
 public:
  explicit JPEGSession(std::FILE* file) {
    Create();
    jpeg_stdio_src(&Cinfo, file);
  }
  explicit JPEGSession(std::string_view jpeg) {
    Create();
    jpeg_mem_src(&Cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  }
  ~JPEGSession() { jpeg_destroy_decompress(&Cinfo); }
  JPEGSession(const JPEGSession&) = delete;
  JPEGSession& operator=(const JPEGSession&) = delete;

  jpeg_decompress_struct Cinfo = {};
  JPEGErrorManager Errors;
  jpeg_progress_mgr Progress = {};
  std::vector<uint8_t> Samples;  // one decoded row as libjpeg gives it
  std::vector<uint8_t> RGB;      // the same row as RGB, for CMYK files
  std::string ICC;               // the embedded colour profile
  SRGBTransform CMYKToSRGB;      // from a CMYK file's profile
  base::Error Error;             // a refusal that is not libjpeg's

 private:
  void Create() {
    Cinfo.err = jpeg_std_error(&Errors.Base);
    Errors.Base.error_exit = OnError;
    Errors.Base.emit_message = OnMessage;
    jpeg_create_decompress(&Cinfo);
    Cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    Progress.progress_monitor = OnProgress;
    Cinfo.progress = &Progress;
  }
  [[noreturn]] static void Fail(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<JPEGErrorManager*>(cinfo->err);
    std::longjmp(errors->Jump, 1);
  }
  [[noreturn]] static void OnError(j_common_ptr cinfo) {
    char* message = reinterpret_cast<JPEGErrorManager*>(cinfo->err)->Message;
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
      std::snprintf(reinterpret_cast<JPEGErrorManager*>(cinfo->err)->Message, JMSG_LENGTH_MAX, "more than %d scans",
                    kMaxScans);
      Fail(cinfo);
    }
  }
};

void ChooseScale(jpeg_decompress_struct& cinfo, Size target) {
  cinfo.scale_denom = 8;
  for (cinfo.scale_num = 1; cinfo.scale_num < 8; ++cinfo.scale_num) {
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_width >= 2u * target.Width && cinfo.output_height >= 2u * target.Height) {
      return;
    }
  }
  jpeg_calc_output_dimensions(&cinfo);
}

// Adobe writes CMYK inverted; others straight.
void CMYKToRGB(const uint8_t* cmyk, uint8_t* rgb, int width, bool inverted) {
  for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int k = inverted ? cmyk[3] : 255 - cmyk[3];
    for (int c = 0; c < 3; ++c) {
      const int ink = inverted ? cmyk[c] : 255 - cmyk[c];
      rgb[c] = static_cast<uint8_t>((ink * k + 127) / 255);
    }
  }
}

// The orientation recorded by the first EXIF segment; an APP1 segment may hold XMP instead.
Orientation EXIFOrientationOf(const jpeg_decompress_struct& cinfo) {
  for (jpeg_saved_marker_ptr marker = cinfo.marker_list; marker; marker = marker->next) {
    const std::string_view data(reinterpret_cast<const char*>(marker->data), marker->data_length);
    if (marker->marker == JPEG_APP0 + 1 && data.starts_with(kEXIFHeader)) {
      return EXIFOrientation(data.substr(kEXIFHeader.size()));
    }
  }
  return Orientation::None;
}

// The profile joined from its APP2 segments, into s.ICC; libjpeg hands it over in memory of its own.
void ReadICC(JPEGSession& s) {
  JOCTET* icc = nullptr;
  unsigned length = 0;
  if (jpeg_read_icc_profile(&s.Cinfo, &icc, &length)) {
    s.ICC.assign(reinterpret_cast<const char*>(icc), length);
    std::free(icc);
  }
}

void Decode(JPEGSession& s, ImageBuilder& builder) {
  jpeg_save_markers(&s.Cinfo, JPEG_APP0 + 1, kMaxSegmentLength);
  jpeg_save_markers(&s.Cinfo, JPEG_APP0 + 2, kMaxSegmentLength);
  jpeg_read_header(&s.Cinfo, TRUE);
  ReadICC(s);
  if (auto error = builder.SetImageSize(static_cast<int>(s.Cinfo.image_width), static_cast<int>(s.Cinfo.image_height),
                                        EXIFOrientationOf(s.Cinfo))) {
    s.Error = error;
    return;
  }
  const bool cmyk = s.Cinfo.jpeg_color_space == JCS_CMYK || s.Cinfo.jpeg_color_space == JCS_YCCK;
  s.Cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  if (cmyk) {
    s.CMYKToSRGB =
        SRGBTransform::FromICC(s.ICC, s.Cinfo.saw_Adobe_marker ? PixelLayout::InvertedCMYK : PixelLayout::CMYK);
  } else {
    builder.SetColorProfile(s.ICC);
  }
  // Chroma detail below the thumbnail's resolution is not worth the smoother upsampling.
  s.Cinfo.do_fancy_upsampling = builder.Shrinks() ? FALSE : TRUE;
  ChooseScale(s.Cinfo, builder.Target());
  jpeg_start_decompress(&s.Cinfo);

  const int width = static_cast<int>(s.Cinfo.output_width);
  const int height = static_cast<int>(s.Cinfo.output_height);
  s.Samples.resize(static_cast<size_t>(width) * s.Cinfo.output_components);
  s.RGB.resize(static_cast<size_t>(width) * 3);
  builder.Start(Size{width, height}, 3);
  JSAMPROW row = s.Samples.data();
  while (s.Cinfo.output_scanline < s.Cinfo.output_height) {
    jpeg_read_scanlines(&s.Cinfo, &row, 1);
    if (cmyk && s.CMYKToSRGB) {
      s.CMYKToSRGB.Apply(s.Samples.data(), s.RGB.data(), width);
      builder.PushRow(s.RGB.data());
    } else if (cmyk) {
      CMYKToRGB(s.Samples.data(), s.RGB.data(), width, s.Cinfo.saw_Adobe_marker);
      builder.PushRow(s.RGB.data());
    } else {
      builder.PushRow(s.Samples.data());
    }
  }
}

bool RunGuarded(JPEGSession& session, ImageBuilder& builder) {
  if (setjmp(session.Errors.Jump)) {
    return false;
  }
  Decode(session, builder);
  return true;
}

base::Error DecodeGuarded(JPEGSession& session, ImageBuilder& builder) {
  if (!RunGuarded(session, builder)) {
    return base::Error::New(std::string("jpeg: ") + session.Errors.Message);
  }
  return session.Error;
}

}  // namespace

base::Error DecodeJPEG(std::FILE* file, ImageBuilder& builder) {
  JPEGSession session(file);
  return DecodeGuarded(session, builder);
}

base::Error DecodeJPEG(std::string_view jpeg, ImageBuilder& builder) {
  JPEGSession session(jpeg);
  return DecodeGuarded(session, builder);
}

}  // namespace img
