/*
 * Detects a file's format from its leading bytes and passes the stream to that format's shape
 * reader. The size is fetched first because ByteReader takes it along with the stream. A failure
 * at each step returns its error with an empty shape.
 */
#include "img/image_shape.h"

#include <cstdio>
#include <string_view>

#include "img/byte_reader.h"
#include "img/format.h"
#include "img/shape_readers.h"
#include "platform/files.h"

namespace img {

namespace {

using ShapeReader = ShapeResult (*)(ByteReader&);

ShapeReader ReaderFor(const std::string& format) {
  if (format == "png") return ReadPNGShape;
  if (format == "jpg") return ReadJPEGShape;
  if (format == "gif") return ReadGIFShape;
  if (format == "webp") return ReadWebPShape;
  if (format == "avif") return ReadAVIFShape;
  return nullptr;
}

}  // namespace

// Shared with the readers: CutShort("jpeg") gives "jpeg: the file is cut short".
base::Error CutShort(const char* format) { return base::Error::New(std::string(format) + ": the file is cut short"); }

std::pair<ImageShape, base::Error> ReadImageShape(const std::string& path) {
  auto [size, sizeErr] = platform::FileSize(path);
  if (sizeErr) {
    return {{}, sizeErr};
  }
  auto [file, openErr] = platform::OpenStream(path);
  if (openErr) {
    return {{}, openErr};
  }
  char head[kFormatHeadSize];
  const size_t length = std::fread(head, 1, sizeof head, file.get());
  // The fread above moved the stream past the head, and the reader has to start at byte 0.
  std::rewind(file.get());
  const std::string format = DetectBytesFormat(std::string_view(head, length));
  const ShapeReader read = ReaderFor(format);
  if (!read) {
    return {{}, base::Error::New("not a PNG, JPEG, GIF, WebP or AVIF image")};
  }
  ByteReader reader(file.get(), static_cast<uint64_t>(size));
  auto [shape, error] = read(reader);
  if (error) {
    return {{}, error};
  }
  shape.Format = format;
  return {shape, {}};
}

}  // namespace img
