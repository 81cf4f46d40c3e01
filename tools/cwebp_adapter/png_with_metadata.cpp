// libpng reports errors by longjmp to RunGuarded, whose frame and the frames it skips hold no object with
// a destructor.
#include "cwebp_adapter/png_with_metadata.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "util/text.h"

namespace tools {

namespace {

constexpr std::size_t kHexDigitsPerLine = 72;

// ImageMagick's raw profile: "\n<name>\n<length, 8 wide>\n<hex digits in lines>\n".
std::string RawProfile(std::string_view name, std::string_view bytes) {
  char length[24];
  std::snprintf(length, sizeof length, "%8zu", bytes.size());
  std::string text = "\n" + std::string(name) + "\n" + length + "\n";
  text.reserve(text.size() + bytes.size() * 2 + bytes.size() * 2 / kHexDigitsPerLine + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    util::AppendHexByte(text, static_cast<unsigned char>(bytes[i]));
    if ((i + 1) * 2 % kHexDigitsPerLine == 0) text += '\n';
  }
  text += '\n';
  return text;
}

class PngWriteSession {
 public:
  explicit PngWriteSession(util::fs::File& file) : file_(file) {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (png) {
      info = png_create_info_struct(png);
      png_set_write_fn(png, this, OnWrite, nullptr);
    }
  }
  ~PngWriteSession() { png_destroy_write_struct(&png, &info); }
  PngWriteSession(const PngWriteSession&) = delete;
  PngWriteSession& operator=(const PngWriteSession&) = delete;

  png_structp png = nullptr;
  png_infop info = nullptr;
  std::string message;  // set before libpng jumps back
  std::vector<png_text> texts;
  std::vector<uint8_t> row;

 private:
  static PngWriteSession& Of(png_structp png) { return *static_cast<PngWriteSession*>(png_get_error_ptr(png)); }
  static void OnError(png_structp png, png_const_charp text) {
    Of(png).message = text;
    png_longjmp(png, 1);
  }
  // Nothing libpng warns about when writing matters to a file that only cwebp reads.
  static void OnWarning(png_structp, png_const_charp) {}
  static void OnWrite(png_structp png, png_bytep data, size_t length) {
    auto& self = *static_cast<PngWriteSession*>(png_get_io_ptr(png));
    if (util::Error err = self.file_.Write({reinterpret_cast<const char*>(data), length})) {
      self.message = err.message();
      png_longjmp(png, 1);
    }
  }

  util::fs::File& file_;
};

png_text Text(const char* key, const std::string& value, int compression) {
  png_text text{};
  text.compression = compression;
  text.key = const_cast<char*>(key);
  text.text = const_cast<char*>(value.c_str());
  text.text_length = compression == PNG_TEXT_COMPRESSION_NONE ? value.size() : 0;
  text.itxt_length = compression == PNG_TEXT_COMPRESSION_NONE ? 0 : value.size();
  return text;
}

struct Job {
  PngWriteSession& session;
  const Pixels& stored;
  int orientation;
  const JpegMetadata& metadata;
};

void Write(Job& job) {
  png_structp png = job.session.png;
  png_infop info = job.session.info;
  const Size size = UprightSize(job.stored, job.orientation);
  png_set_compression_level(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  const int colorType = job.stored.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, size.width, size.height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!job.metadata.icc.empty()) {
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(job.metadata.icc.data()),
                 static_cast<png_uint_32>(job.metadata.icc.size()));
  }
  if (!job.session.texts.empty()) {
    png_set_text(png, info, job.session.texts.data(), static_cast<int>(job.session.texts.size()));
  }
  png_write_info(png, info);
  for (int y = 0; y < size.height; ++y) {
    UprightRow(job.stored, job.orientation, y, job.session.row.data());
    png_write_row(png, job.session.row.data());
  }
  png_write_end(png, nullptr);
}

bool RunGuarded(Job& job) {
  if (setjmp(png_jmpbuf(job.session.png))) {
    return false;
  }
  Write(job);
  return true;
}

}  // namespace

util::Error WritePngWithMetadata(const Pixels& stored, int orientation, const JpegMetadata& metadata,
                                 util::fs::File& file) {
  PngWriteSession session(file);
  if (!session.info) return util::Error::New("png: out of memory");
  const std::string exif = metadata.exif.empty() ? "" : RawProfile("exif", metadata.exif);
  if (!exif.empty()) session.texts.push_back(Text("Raw profile type exif", exif, PNG_TEXT_COMPRESSION_NONE));
  if (!metadata.xmp.empty()) {
    session.texts.push_back(Text("XML:com.adobe.xmp", metadata.xmp, PNG_ITXT_COMPRESSION_NONE));
  }
  session.row.resize(static_cast<std::size_t>(UprightSize(stored, orientation).width) * stored.channels);
  Job job{session, stored, orientation, metadata};
  if (!RunGuarded(job)) return util::Error::New("png: " + session.message);
  return util::Error();
}

}  // namespace tools
