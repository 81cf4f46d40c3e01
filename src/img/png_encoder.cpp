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
    Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, KeepPngError<PngWriteSession>, DropPngWarning);
    if (Png) {
      Info = png_create_info_struct(Png);
      png_set_write_fn(Png, this, OnWrite, nullptr);
    }
  }
  ~PngWriteSession() { png_destroy_write_struct(&Png, &Info); }
  PngWriteSession(const PngWriteSession&) = delete;
  PngWriteSession& operator=(const PngWriteSession&) = delete;

  png_structp Png = nullptr;
  png_infop Info = nullptr;
  char Message[256] = {};
  std::string Bytes;

 private:
  static void OnWrite(png_structp png, png_bytep data, size_t length) {
    auto* session = static_cast<PngWriteSession*>(png_get_io_ptr(png));
    bool stored = true;
    try {
      session->Bytes.append(reinterpret_cast<const char*>(data), length);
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
  png_set_compression_level(s.Png, Z_BEST_SPEED);
  png_set_IHDR(s.Png, s.Info, image.Width, image.Height, 8,
               image.Channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.Png, s.Info);
  const size_t stride = static_cast<size_t>(image.Width) * image.Channels;
  for (int y = 0; y < image.Height; ++y) {
    png_write_row(s.Png, &image.Pixels[stride * y]);
  }
  png_write_end(s.Png, nullptr);
}

bool RunGuarded(PngWriteSession& session, const Image& image) {
  if (setjmp(png_jmpbuf(session.Png))) {
    return false;
  }
  Encode(session, image);
  return true;
}

}  // namespace

std::pair<std::string, util::Error> PNGImageToBytes(const Image& image) {
  const bool shaped = image.Width > 0 && image.Height > 0 && (image.Channels == 3 || image.Channels == 4) &&
                      image.Pixels.size() == static_cast<size_t>(image.Width) * image.Height * image.Channels;
  if (!shaped) {
    return {"", util::Error::New("png: image is empty or its pixels do not match its size")};
  }
  PngWriteSession session;
  if (!session.Info) {
    return {"", util::Error::New("png: out of memory")};
  }
  if (!RunGuarded(session, image)) {
    return {"", util::Error::New(std::string("png: ") + session.Message)};
  }
  return {std::move(session.Bytes), {}};
}

}  // namespace img
