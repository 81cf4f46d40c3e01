#pragma once

#include <string_view>

#include <avif/avif.h>

#include "base/error.h"
#include "shared/jpeg_reader.h"
#include "shared/picture_metadata.h"

namespace tools {

// A JPEG made into the planes of an AVIF as avifenc makes them: with the chroma it was stored in, halved
// (4:2:0) or not (4:4:4), its own Y, Cb and Cr samples are kept, untouched; a grey JPEG keeps its Y, with
// neutral chroma; any other is decoded to RGB and converted. CMYK is refused. Used by one thread.
class JPEGPlanes {
 public:
  // The bytes must outlive the object.
  explicit JPEGPlanes(std::string_view jpeg) : reader_(jpeg) {}

  // Reads the header and the metadata.
  [[nodiscard]] base::Error ReadHeader();
  // The chroma of the AVIF: 4:4:4 when the JPEG keeps chroma at full resolution (or is grey), 4:2:0 when
  // it halved it, in one direction or both: its chroma is not halved again, nor kept finer than it was.
  avifPixelFormat Chroma() const;
  const PictureMetadata& Metadata() const { return metadata_; }

  // Fills `image` (full range, BT.601 matrix, as made by avifImageCreateEmpty otherwise) with the planes in
  // Chroma().
  [[nodiscard]] base::Error ReadInto(avifImage& image);

 private:
  static void ReadHeaderStep(JPEGPlanes& self);
  static void CopyPlanesStep(JPEGPlanes& self);
  static void DecodeRGBStep(JPEGPlanes& self);
  base::Error LibjpegError() const;
  // True when the components are sampled as `chroma` lays out planes.
  bool SampledAs(avifPixelFormat chroma) const;

  JPEGReader reader_;
  PictureMetadata metadata_;
  avifImage* image_ = nullptr;  // while ReadInto runs
  avifRGBImage rgb_ = {};       // the decoded RGB, for the conversion
};

}  // namespace tools
