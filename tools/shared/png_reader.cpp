// libpng reports errors by longjmp to RunGuarded, whose frame and the frames it skips hold no object with
// a destructor.
#include "shared/png_reader.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <png.h>

#include "base/text.h"

namespace tools {

namespace {

// As many pixels as the server decodes; a file declaring more is refused before memory is taken for it.
constexpr uint64_t kMaxPixels = 100'000'000;

// Holds what a jump out of libpng must not strand: the two structs, the row table and the error
// text. It lives in ReadPNG's frame, which the jump doesn't skip, so the destructor frees them on
// success and failure alike.
class PNGReadSession {
 public:
  explicit PNGReadSession(std::string_view bytes) : bytes_(bytes) {
    PNG = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    // If the first struct can't be created, Info stays null too, so ReadPNG need only test Info.
    if (PNG) {
      Info = png_create_info_struct(PNG);
      png_set_read_fn(PNG, this, OnRead);
    }
  }
  ~PNGReadSession() { png_destroy_read_struct(&PNG, &Info, nullptr); }
  PNGReadSession(const PNGReadSession&) = delete;
  PNGReadSession& operator=(const PNGReadSession&) = delete;

  png_structp PNG = nullptr;
  png_infop Info = nullptr;
  // A fixed array, so that recording an error allocates nothing; longer text is cut to 255
  // characters.
  char Message[256] = {};  // set before libpng jumps back
  std::vector<png_bytep> Rows;

 private:
  static PNGReadSession& Of(png_structp png) { return *static_cast<PNGReadSession*>(png_get_error_ptr(png)); }
  static void OnError(png_structp png, png_const_charp text) {
    std::snprintf(Of(png).Message, sizeof Of(png).Message, "%s", text);
    png_longjmp(png, 1);
  }
  // A damaged chunk that libpng can skip is no reason to refuse the picture.
  static void OnWarning(png_structp, png_const_charp) {}
  static void OnRead(png_structp png, png_bytep data, size_t length) {
    auto& bytes = static_cast<PNGReadSession*>(png_get_io_ptr(png))->bytes_;
    // png_error does not return, so the copy below never runs past the input.
    if (length > bytes.size()) png_error(png, "unexpected end of file");
    std::memcpy(data, bytes.data(), length);
    bytes.remove_prefix(length);
  }

  std::string_view bytes_;
};

// ImageMagick's raw profile: "\n<name>\n<length>\n<hex digits, in lines>\n"; empty when damaged.
std::string FromRawProfile(std::string_view text) {
  if (!text.starts_with('\n')) return "";
  const std::size_t nameEnd = text.find('\n', 1);
  if (nameEnd == std::string_view::npos) return "";
  text.remove_prefix(nameEnd + 1);
  char* end = nullptr;
  const std::string number(text.substr(0, text.find('\n')));
  const unsigned long length = std::strtoul(number.c_str(), &end, 10);
  // Each byte needs two digits, so a length above half the remaining text is false; this also
  // bounds the reserve below.
  if (end == number.c_str() || *end != '\0' || length > text.size() / 2) return "";
  text.remove_prefix(number.size());
  std::string bytes;
  bytes.reserve(length);
  int high = -1;
  for (const char c : text) {
    if (bytes.size() == length) break;
    const int digit = base::HexDigitValue(c);
    // Line breaks are skipped here, and a pending high digit is kept across them.
    if (digit < 0) continue;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<char>(high << 4 | digit));
      high = -1;
    }
  }
  return bytes.size() == length ? bytes : "";
}

std::string_view TextOf(const png_text& text) {
  const bool international =
      text.compression == PNG_ITXT_COMPRESSION_NONE || text.compression == PNG_ITXT_COMPRESSION_zTXt;
  // For iTXt libpng leaves text_length at 0 and puts the size in itxt_length.
  return {text.text, international ? text.itxt_length : text.text_length};
}

void ReadTexts(png_structp png, png_infop info, PictureMetadata& metadata) {
  png_textp texts = nullptr;
  const int count = png_get_text(png, info, &texts, nullptr);
  for (int i = 0; i < count; ++i) {
    const std::string_view key = texts[i].key;
    const std::string_view value = TextOf(texts[i]);
    // The first value that isn't empty wins; a damaged profile leaves the field empty, so a later
    // text can still fill it.
    if (metadata.EXIF.empty() && (key == "Raw profile type exif" || key == "Raw profile type APP1")) {
      metadata.EXIF = FromRawProfile(value);
      // The explicit 6 keeps the two NULs, at which a view made from the bare literal would stop.
      if (metadata.EXIF.starts_with(std::string_view("Exif\0\0", 6))) metadata.EXIF.erase(0, 6);
    } else if (metadata.XMP.empty() && key == "Raw profile type xmp") {
      metadata.XMP = FromRawProfile(value);
    } else if (metadata.XMP.empty() && key == "XML:com.adobe.xmp") {
      metadata.XMP = value;
    }
  }
}

void ReadMetadata(png_structp png, png_infop info, PictureMetadata& metadata) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) == PNG_INFO_iCCP) {
    metadata.ICC.assign(reinterpret_cast<const char*>(profile), length);
  }
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(png, info, &exifLength, &exif) == PNG_INFO_eXIf) {
    metadata.EXIF.assign(reinterpret_cast<const char*>(exif), exifLength);
  }
  // Last, so that EXIF already taken from an eXIf chunk is kept over a text profile.
  ReadTexts(png, info, metadata);
}

void SetTransforms(png_structp png, png_infop info, PNGValues values) {
  // A 16-bit sample of 0x12FF becomes 0x12 when stripped and 0x13 when scaled.
  if (values == PNGValues::AsCwebpReadsThem) {
    png_set_strip_16(png);
  } else {
    png_set_scale_16(png);
  }
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  double gamma = 1 / 2.2;
  int intent = 0;
  // With an sRGB chunk the gAMA call is skipped and gamma stays 1/2.2, which multiplied by 2.2
  // gives 1: no change.
  if (values == PNGValues::AsCwebpReadsThem && (png_get_sRGB(png, info, &intent) || png_get_gAMA(png, info, &gamma))) {
    png_set_gamma(png, 2.2, gamma);
  }
  png_set_interlace_handling(png);
}

struct Job {
  PNGReadSession& Session;
  PNGValues Values;
  DecodedPNG& Result;
};

void Read(Job& job) {
  png_structp png = job.Session.PNG;
  png_infop info = job.Session.Info;
  png_read_info(png, info);
  // Asked before png_read_update_info, which rewrites info to describe the transformed rows.
  const bool alpha = png_get_valid(png, info, PNG_INFO_tRNS) || (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA);
  SetTransforms(png, info, job.Values);
  png_read_update_info(png, info);
  Pixels& picture = job.Result.Picture;
  picture.Width = static_cast<int>(png_get_image_width(png, info));
  picture.Height = static_cast<int>(png_get_image_height(png, info));
  picture.Channels = alpha ? 4 : 3;
  // Multiplied in 64 bits: 65,536 by 65,536 would wrap to 0 in 32.
  if (static_cast<uint64_t>(picture.Width) * picture.Height > kMaxPixels) png_error(png, "the picture is too large");
  const std::size_t stride = static_cast<std::size_t>(picture.Width) * picture.Channels;
  // libpng writes whole rows through bare pointers, so its row size must match ours: 40 bytes for
  // 10 RGBA pixels.
  if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");
  picture.Data.resize(stride * picture.Height);
  job.Session.Rows.resize(picture.Height);
  // Taken only after Data has its final size, since a resize could move the buffer.
  for (int y = 0; y < picture.Height; ++y) job.Session.Rows[y] = &picture.Data[stride * y];
  png_read_image(png, job.Session.Rows.data());
  // Text and EXIF chunks may follow the pixels, so metadata is collected after this.
  png_read_end(png, info);
  ReadMetadata(png, info, job.Result.Metadata);
}

bool RunGuarded(Job& job) {
  // setjmp returns 0 at first and nonzero when OnError jumps back, so Read must run while this
  // frame is live.
  if (setjmp(png_jmpbuf(job.Session.PNG))) {
    return false;
  }
  Read(job);
  return true;
}

}  // namespace

std::pair<DecodedPNG, base::Error> ReadPNG(std::string_view png, PNGValues values) {
  DecodedPNG result;
  PNGReadSession session(png);
  if (!session.Info) return {DecodedPNG(), base::Error::New("png: out of memory")};
  Job job{session, values, result};
  // The partly filled result is dropped, and the message is copied before the session ends.
  if (!RunGuarded(job)) return {DecodedPNG(), base::Error::New(std::string("png: ") + session.Message)};
  return {std::move(result), base::Error()};
}

}  // namespace tools
