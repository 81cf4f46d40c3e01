// PNG through libpng, every colour type and bit depth brought to 8-bit RGB or RGBA. Rows are handed on as
// they are read; interlaced files need the whole image first. libpng reports errors by longjmp to
// RunGuarded, whose frame and the frames it skips hold no object with a destructor.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <png.h>

#include "img/decoders.h"
#include "img/png_error.h"

namespace img {

namespace {

class PngReadSession {
 public:
  explicit PngReadSession(std::FILE* file) : file_(file) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, KeepPngError<PngReadSession>, DropPngWarning);
    if (png) {
      info = png_create_info_struct(png);
      png_set_read_fn(png, this, OnRead);
    }
  }
  ~PngReadSession() { png_destroy_read_struct(&png, &info, nullptr); }
  PngReadSession(const PngReadSession&) = delete;
  PngReadSession& operator=(const PngReadSession&) = delete;

  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = {};           // libpng's error
  util::Error error;                // a refusal that is not libpng's
  std::vector<uint8_t> image;       // one row, or every row of an interlaced image
  std::vector<png_bytep> row_list;  // row pointers into image, for an interlaced image

 private:
  static void OnRead(png_structp png, png_bytep data, size_t length) {
    auto* session = static_cast<PngReadSession*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, session->file_) != length) {
      png_error(png, "unexpected end of file");
    }
  }

  std::FILE* file_;
};

// Palette, low bit depths, 16 bits, grey and tRNS all become 8-bit RGB, or RGBA with an alpha channel.
void SetTransforms(png_structp png) {
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
}

void Decode(PngReadSession& s, ThumbnailBuilder& builder) {
  png_read_info(s.png, s.info);
  const int width = static_cast<int>(png_get_image_width(s.png, s.info));
  const int height = static_cast<int>(png_get_image_height(s.png, s.info));
  if (auto error = builder.SetImageSize(width, height)) {
    s.error = error;
    return;
  }
  SetTransforms(s.png);
  const int passes = png_set_interlace_handling(s.png);
  png_read_update_info(s.png, s.info);
  const int channels = png_get_channels(s.png, s.info);
  const size_t row_bytes = png_get_rowbytes(s.png, s.info);
  builder.Start(Size{width, height}, channels);

  if (passes == 1) {
    s.image.resize(row_bytes);
    for (int y = 0; y < height; ++y) {
      png_read_row(s.png, s.image.data(), nullptr);
      builder.PushRow(s.image.data());
    }
    return;
  }
  s.image.resize(row_bytes * height);
  s.row_list.resize(height);
  for (int y = 0; y < height; ++y) {
    s.row_list[y] = &s.image[row_bytes * y];
  }
  png_read_image(s.png, s.row_list.data());
  for (int y = 0; y < height; ++y) {
    builder.PushRow(s.row_list[y]);
  }
}

bool RunGuarded(PngReadSession& session, ThumbnailBuilder& builder) {
  if (setjmp(png_jmpbuf(session.png))) {
    return false;
  }
  Decode(session, builder);
  return true;
}

}  // namespace

util::Error DecodePNG(std::FILE* file, ThumbnailBuilder& builder) {
  PngReadSession session(file);
  if (!session.info) {
    return util::Error::New("png: out of memory");
  }
  if (!RunGuarded(session, builder)) {
    return util::Error::New(std::string("png: ") + session.message);
  }
  return session.error;
}

}  // namespace img
