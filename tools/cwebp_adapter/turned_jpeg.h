#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "cwebp_adapter/exif_orientation.h"
#include "cwebp_adapter/upright.h"
#include "shared/jpeg_markers.h"
#include "shared/jpeg_reader.h"
#include "base/error.h"

namespace tools {

// A JPEG that may be stored turned or mirrored, as its EXIF orientation says, made into an upright PNG for
// cwebp, which leaves the orientation to the viewer (and browsers ignore it in WebP). Used by one thread.
class TurnedJPEG {
 public:
  // The bytes must outlive the object.
  explicit TurnedJPEG(std::string_view jpeg) : reader_(jpeg) {}

  // Reads the header and the metadata.
  [[nodiscard]] base::Error ReadHeader();
  // True when the pixels must be turned: an EXIF orientation other than 1, on pixels cwebp can read (not
  // CMYK).
  bool NeedsTurning() const;
  // Decodes the pixels and makes them an upright PNG, with the ICC profile, the XMP and the EXIF, whose
  // orientation now says 1.
  [[nodiscard]] std::pair<std::string, base::Error> UprightPNG();

 private:
  static void ReadHeaderStep(TurnedJPEG& self);
  static void StartStep(TurnedJPEG& self);
  static void DecodeStep(TurnedJPEG& self);
  base::Error LibjpegError() const;

  JPEGReader reader_;
  JPEGMetadata metadata_;
  std::optional<EXIFOrientation> orientation_;
  Pixels pixels_;
};

}  // namespace tools
