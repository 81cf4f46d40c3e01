// libpng reports errors by longjmp to RunGuarded, whose frame and the frames it skips hold no object with
// a destructor.
#include "cwebp_adapter/png_with_metadata.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "base/text.h"

namespace tools {

namespace {

constexpr std::size_t kHexDigitsPerLine = 72;

// ImageMagick's raw profile: "\n<name>\n<length, 8 wide>\n<hex digits in lines>\n".
std::string RawProfile(std::string_view name, std::string_view bytes) {
  char length[24];
  // The length counts the profile's bytes, not its hex digits: 100 bytes give "     100" and 200
  // digits.
  std::snprintf(length, sizeof length, "%8zu", bytes.size());
  std::string text = "\n" + std::string(name) + "\n" + length + "\n";
  text.reserve(text.size() + bytes.size() * 2 + bytes.size() * 2 / kHexDigitsPerLine + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    base::AppendHexByte(text, static_cast<unsigned char>(bytes[i]));
    // Two digits a byte, so a line ends after every 36th byte.
    if ((i + 1) * 2 % kHexDigitsPerLine == 0) text += '\n';
  }
  text += '\n';
  return text;
}

// Owns the libpng structs and everything with a destructor that writing needs. It lives in
// PNGWithMetadata's frame, which a longjmp to RunGuarded does not skip, so its buffers and the
// structs are freed after an error too. libpng holds its address, hence no copies.
class PNGWriteSession {
 public:
  explicit PNGWriteSession(std::string& sink) : sink_(sink) {
    PNG = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
    if (PNG) {
      // Info stays null when either struct cannot be made, so the caller checks Info alone.
      Info = png_create_info_struct(PNG);
      png_set_write_fn(PNG, this, OnWrite, nullptr);
    }
  }
  ~PNGWriteSession() { png_destroy_write_struct(&PNG, &Info); }
  PNGWriteSession(const PNGWriteSession&) = delete;
  PNGWriteSession& operator=(const PNGWriteSession&) = delete;

  png_structp PNG = nullptr;
  png_infop Info = nullptr;
  std::string Message;  // set before libpng jumps back
  std::vector<png_text> Texts;
  std::vector<uint8_t> Row;

 private:
  static PNGWriteSession& Of(png_structp png) { return *static_cast<PNGWriteSession*>(png_get_error_ptr(png)); }
  static void OnError(png_structp png, png_const_charp text) {
    // Copied before the jump, since the text may not outlive libpng's call. An error handler must
    // not return to libpng.
    Of(png).Message = text;
    png_longjmp(png, 1);
  }
  // Nothing libpng warns about when writing matters to a file that only cwebp reads.
  static void OnWarning(png_structp, png_const_charp) {}
  static void OnWrite(png_structp png, png_bytep data, size_t length) {
    static_cast<PNGWriteSession*>(png_get_io_ptr(png))->sink_.append(reinterpret_cast<const char*>(data), length);
  }

  std::string& sink_;
};

// Borrows both strings: they must stay alive and unchanged until Write has passed the entry to
// png_set_text.
png_text Text(const char* key, const std::string& value, int compression) {
  png_text text{};
  text.compression = compression;
  text.key = const_cast<char*>(key);
  text.text = const_cast<char*>(value.c_str());
  text.text_length = compression == PNG_TEXT_COMPRESSION_NONE ? value.size() : 0;
  text.itxt_length = compression == PNG_TEXT_COMPRESSION_NONE ? 0 : value.size();
  return text;
}

// Holds only references and an int, so it can be handed through the guarded frames without
// anything to destroy.
struct Job {
  PNGWriteSession& Session;
  const Pixels& Stored;
  int Orientation;
  const PictureMetadata& Metadata;
};

// Runs under RunGuarded's setjmp, so no local here may need a destructor; the row buffer and texts
// are prepared beforehand.
void Write(Job& job) {
  png_structp png = job.Session.PNG;
  png_infop info = job.Session.Info;
  const Size size = UprightSize(job.Stored, job.Orientation);
  // Level 0 stores the pixels undeflated, and a filter would only cost time, as it helps nothing
  // but compression.
  png_set_compression_level(png, 0);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  // Rows are packed 8-bit samples: one channel is written as grey, and any other count is taken as
  // RGB, so it must be 3.
  const int colorType = job.Stored.Channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, size.Width, size.Height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The profile and texts must be set before png_write_info, which writes them ahead of the
  // pixels.
  if (!job.Metadata.ICC.empty()) {
    png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(job.Metadata.ICC.data()),
                 static_cast<png_uint_32>(job.Metadata.ICC.size()));
  }
  if (!job.Session.Texts.empty()) {
    png_set_text(png, info, job.Session.Texts.data(), static_cast<int>(job.Session.Texts.size()));
  }
  png_write_info(png, info);
  for (int y = 0; y < size.Height; ++y) {
    UprightRow(job.Stored, job.Orientation, y, job.Session.Row.data());
    png_write_row(png, job.Session.Row.data());
  }
  png_write_end(png, nullptr);
}

// The setjmp has to sit in a frame that is still active when libpng jumps, so Write is called from
// here and not after a return.
bool RunGuarded(Job& job) {
  if (setjmp(png_jmpbuf(job.Session.PNG))) {
    return false;
  }
  Write(job);
  return true;
}

}  // namespace

std::pair<std::string, base::Error> PNGWithMetadata(const Pixels& stored, int orientation,
                                                    const PictureMetadata& metadata) {
  std::string png;
  PNGWriteSession session(png);
  if (!session.Info) return {std::string(), base::Error::New("png: out of memory")};
  // Kept in a named string because the text entry points into it until RunGuarded returns.
  const std::string exif = metadata.EXIF.empty() ? "" : RawProfile("exif", metadata.EXIF);
  if (!exif.empty()) session.Texts.push_back(Text("Raw profile type exif", exif, PNG_TEXT_COMPRESSION_NONE));
  if (!metadata.XMP.empty()) {
    session.Texts.push_back(Text("XML:com.adobe.xmp", metadata.XMP, PNG_ITXT_COMPRESSION_NONE));
  }
  // One row of the upright picture: 4000x3000 RGB stored with orientation 6 needs 3000 * 3 = 9000
  // bytes.
  session.Row.resize(static_cast<std::size_t>(UprightSize(stored, orientation).Width) * stored.Channels);
  Job job{session, stored, orientation, metadata};
  if (!RunGuarded(job)) return {std::string(), base::Error::New("png: " + session.Message)};
  return {std::move(png), base::Error()};
}

}  // namespace tools
