/*
 * Turns an image file into a thumbnail: its first bytes pick a decoder, the decoder fills the
 * builder, and FinishInSRGB takes the picture from the builder once decoding has succeeded.
 */
#include "img/thumbnail.h"

#include <cstdio>
#include <new>
#include <string_view>

#include "img/decoders.h"
#include "img/format.h"
#include "img/image_builder.h"
#include "platform/files.h"

namespace img {

namespace {

using Decoder = base::Error (*)(std::FILE*, ImageBuilder&);

// The decoder for the file's content, whatever its name says; null for anything else.
Decoder DecoderFor(std::FILE* file) {
  char head[16];
  const size_t length = std::fread(head, 1, sizeof head, file);
  // Decoders read from the current position, so without this they would miss the signature.
  std::rewind(file);
  // A file under 16 bytes is judged by the length bytes it has, never by the unset rest of head.
  const std::string format = DetectBytesFormat(std::string_view(head, length));
  if (format == "jpg") {
    return DecodeJPEG;
  }
  if (format == "png") {
    return DecodePNG;
  }
  if (format == "gif") {
    return DecodeGIF;
  }
  return nullptr;
}

}  // namespace

std::pair<Image, base::Error> MakeThumbnail(const std::string& path) {
  auto [file, openErr] = platform::OpenStream(path);
  if (openErr) {
    return {{}, openErr};
  }
  const Decoder decode = DecoderFor(file.get());
  if (!decode) {
    return {{}, base::Error::New("not a PNG, JPEG or GIF image")};
  }
  ImageBuilder builder;
  // Running out of memory while decoding becomes an ordinary error for the caller.
  try {
    if (auto error = decode(file.get(), builder)) {
      return {{}, error};
    }
  } catch (const std::bad_alloc&) {
    return {{}, base::Error::New("out of memory decoding the image")};
  }
  return {FinishInSRGB(builder), {}};
}

}  // namespace img
