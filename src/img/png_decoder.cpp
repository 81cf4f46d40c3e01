// PNG through libpng, every colour type and bit depth brought to 8-bit RGB or RGBA, read from a file or
// from memory (an animated PNG's frame, apng_frames.cpp). Rows are handed on as they are read; interlaced
// files need the whole image first. The iCCP profile goes to the builder. libpng reports errors by
// longjmp to RunGuarded, whose frame and the frames it skips hold no object with a destructor.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <png.h>

#include "img/decoders.h"
#include "img/png_decoder.h"
#include "img/png_error.h"

namespace img {

namespace {

class PNGReadSession {
 public:
  PNGReadSession(std::FILE* file, std::string_view bytes) : file_(file), bytes_(bytes) {
    PNG = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, KeepPNGError<PNGReadSession>, DropPNGWarning);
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
  char Message[256] = {};          // libpng's error
  base::Error Error;               // a refusal that is not libpng's
  std::vector<uint8_t> Image;      // one row, or every row of an interlaced image
  std::vector<png_bytep> RowList;  // row pointers into image, for an interlaced image

 private:
  static void OnRead(png_structp png, png_bytep data, size_t length) {
    auto* session = static_cast<PNGReadSession*>(png_get_io_ptr(png));
    if (!session->file_) {
      if (length > session->bytes_.size()) {
        png_error(png, "unexpected end of data");
      }
      std::memcpy(data, session->bytes_.data(), length);
      session->bytes_.remove_prefix(length);
    } else if (std::fread(data, 1, length, session->file_) != length) {
      png_error(png, "unexpected end of file");
    }
  }

  std::FILE* file_;         // the file read, or null when reading
  std::string_view bytes_;  // these bytes
};

// Palette, low bit depths, 16 bits, grey and tRNS all become 8-bit RGB, or RGBA with an alpha channel.
void SetTransforms(png_structp png) {
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
}

void KeepICC(PNGReadSession& s, ImageBuilder& builder) {
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(s.PNG, s.Info, &name, &compression, &profile, &length) == PNG_INFO_iCCP) {
    builder.SetColorProfile(std::string(reinterpret_cast<const char*>(profile), length));
  }
}

void Decode(PNGReadSession& s, ImageBuilder& builder) {
  png_read_info(s.PNG, s.Info);
  KeepICC(s, builder);
  const int width = static_cast<int>(png_get_image_width(s.PNG, s.Info));
  const int height = static_cast<int>(png_get_image_height(s.PNG, s.Info));
  if (auto error = builder.SetImageSize(width, height)) {
    s.Error = error;
    return;
  }
  SetTransforms(s.PNG);
  const int passes = png_set_interlace_handling(s.PNG);
  png_read_update_info(s.PNG, s.Info);
  const int channels = png_get_channels(s.PNG, s.Info);
  const size_t rowBytes = png_get_rowbytes(s.PNG, s.Info);
  builder.Start(Size{width, height}, channels);

  if (passes == 1) {
    s.Image.resize(rowBytes);
    for (int y = 0; y < height; ++y) {
      png_read_row(s.PNG, s.Image.data(), nullptr);
      builder.PushRow(s.Image.data());
    }
    return;
  }
  s.Image.resize(rowBytes * height);
  s.RowList.resize(height);
  for (int y = 0; y < height; ++y) {
    s.RowList[y] = &s.Image[rowBytes * y];
  }
  png_read_image(s.PNG, s.RowList.data());
  for (int y = 0; y < height; ++y) {
    builder.PushRow(s.RowList[y]);
  }
}

bool RunGuarded(PNGReadSession& session, ImageBuilder& builder) {
  if (setjmp(png_jmpbuf(session.PNG))) {
    return false;
  }
  Decode(session, builder);
  return true;
}

base::Error DecodePNGFrom(std::FILE* file, std::string_view bytes, ImageBuilder& builder) {
  PNGReadSession session(file, bytes);
  if (!session.Info) {
    return base::Error::New("png: out of memory");
  }
  if (!RunGuarded(session, builder)) {
    return base::Error::New(std::string("png: ") + session.Message);
  }
  return session.Error;
}

}  // namespace

base::Error DecodePNG(std::FILE* file, ImageBuilder& builder) { return DecodePNGFrom(file, {}, builder); }
base::Error DecodePNGBytes(std::string_view bytes, ImageBuilder& builder) {
  return DecodePNGFrom(nullptr, bytes, builder);
}

}  // namespace img
