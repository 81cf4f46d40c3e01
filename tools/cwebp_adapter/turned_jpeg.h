#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shared/exif_orientation.h"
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
  // Decodes the pixels to RGB, grey ones too, as cwebp reads a JPEG, and turns them upright.
  [[nodiscard]] std::pair<Pixels, base::Error> UprightRGB();
  // The metadata read with the header; once the pixels are upright, the EXIF's orientation says 1.
  const PictureMetadata& Metadata() const { return metadata_; }

 private:
  static void ReadHeaderStep(TurnedJPEG& self);
  static void StartStep(TurnedJPEG& self);
  static void StartRGBStep(TurnedJPEG& self);
  static void DecodeStep(TurnedJPEG& self);
  base::Error LibjpegError() const;
  // Decodes the pixels, started by `start`, and sets the EXIF's orientation to 1; returns the orientation
  // they are stored in.
  [[nodiscard]] std::pair<int, base::Error> Decode(void (*start)(TurnedJPEG&));

  JPEGReader reader_;
  PictureMetadata metadata_;
  std::optional<EXIFOrientation> orientation_;
  Pixels pixels_;
};

}  // namespace tools
