/*
 * Ties the release of libavif images, encoders and output buffers to C++ scope, so that early
 * returns need no cleanup code.
 */
#pragma once

#include <memory>

#include <avif/avif.h>

// Owners of libavif's objects.
namespace tools {

struct AVIFImageDestroyer {
  void operator()(avifImage* image) const { avifImageDestroy(image); }
};
using AVIFImage = std::unique_ptr<avifImage, AVIFImageDestroyer>;

struct AVIFEncoderDestroyer {
  void operator()(avifEncoder* encoder) const { avifEncoderDestroy(encoder); }
};
using AVIFEncoder = std::unique_ptr<avifEncoder, AVIFEncoderDestroyer>;

// Bytes that libavif allocated, freed with the object.
class AVIFBytes {
 public:
  AVIFBytes() = default;
  ~AVIFBytes() { avifRWDataFree(&data_); }
  // A copy would hold the same buffer pointer, and both destructors would free it.
  AVIFBytes(const AVIFBytes&) = delete;
  AVIFBytes& operator=(const AVIFBytes&) = delete;

  avifRWData* Get() { return &data_; }

 private:
  // Starts empty, so destroying an object that was never filled frees nothing.
  avifRWData data_ = AVIF_DATA_EMPTY;
};

}  // namespace tools
