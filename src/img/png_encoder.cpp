// PNG encoding of thumbnails through libpng into memory. libpng reports errors by longjmp to
// RunGuarded, whose frame and the frames it skips hold no object with a destructor.
#include <csetjmp>
#include <cstdio>
#include <new>
#include <string>

#include <png.h>
#include <zlib.h>

#include "img/thumbnail.h"
#include "img/png_error.h"

namespace img {

namespace {

class PngWriteSession {
 public:
  PngWriteSession() {
    png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, KeepPngError<PngWriteSession>, DropPngWarning);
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
  char message[256] = {};
  std::string bytes;

 private:
  static void OnWrite(png_structp png, png_bytep data, size_t length) {
    auto* session = static_cast<PngWriteSession*>(png_get_io_ptr(png));
    bool stored = true;
    try {
      session->bytes.append(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
      stored = false;
    }
    if (!stored) {
      png_error(png, "out of memory");
    }
  }
};

void Encode(PngWriteSession& s, const Image& image) {
  // Thumbnails are small: the fastest level costs little in size and most of the time.
  png_set_compression_level(s.png, Z_BEST_SPEED);
  png_set_IHDR(s.png, s.info, image.width, image.height, 8,
               image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.png, s.info);
  const size_t stride = static_cast<size_t>(image.width) * image.channels;
  for (int y = 0; y < image.height; ++y) {
    png_write_row(s.png, &image.pixels[stride * y]);
  }
  png_write_end(s.png, nullptr);
}

bool RunGuarded(PngWriteSession& session, const Image& image) {
  if (setjmp(png_jmpbuf(session.png))) {
    return false;
  }
  Encode(session, image);
  return true;
}

}  // namespace

std::pair<std::string, util::Error> PNGImageToBytes(const Image& image) {
  const bool shaped = image.width > 0 && image.height > 0 && (image.channels == 3 || image.channels == 4) &&
                      image.pixels.size() == static_cast<size_t>(image.width) * image.height * image.channels;
  if (!shaped) {
    return {"", util::Error::New("png: image is empty or its pixels do not match its size")};
  }
  PngWriteSession session;
  if (!session.info) {
    return {"", util::Error::New("png: out of memory")};
  }
  if (!RunGuarded(session, image)) {
    return {"", util::Error::New(std::string("png: ") + session.message)};
  }
  return {std::move(session.bytes), {}};
}

}  // namespace img
