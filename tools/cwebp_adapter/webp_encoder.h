#pragma once

#include <string>
#include <utility>

#include "base/error.h"
#include "shared/picture_metadata.h"
#include "shared/pixels.h"

namespace tools {

// Lossy WebP encodes of one picture in memory, as cwebp -metadata all writes them from the same pixels: its
// default settings but the quality, and the ICC profile, EXIF and XMP in their chunks. Used by one thread.
class WebPEncoder {
 public:
  // The pixels (RGB or RGBA) and metadata must outlive the encoder.
  WebPEncoder(const Pixels& picture, const PictureMetadata& metadata) : picture_(picture), metadata_(metadata) {}

  // The WebP file at quality 0 to 100.
  [[nodiscard]] std::pair<std::string, base::Error> Encode(int quality) const;

 private:
  const Pixels& picture_;
  const PictureMetadata& metadata_;
};

}  // namespace tools
