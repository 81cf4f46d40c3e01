// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cwebp_adapter/turned_jpeg.h"

#include "cwebp_adapter/png_with_metadata.h"

namespace tools {

void TurnedJpeg::ReadHeaderStep(TurnedJpeg& self) { self.reader_.ReadHeader(); }

void TurnedJpeg::StartStep(TurnedJpeg& self) {
  jpeg_decompress_struct& in = self.reader_.cinfo;
  in.out_color_space = in.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&in);
}

void TurnedJpeg::DecodeStep(TurnedJpeg& self) {
  jpeg_decompress_struct& in = self.reader_.cinfo;
  const std::size_t stride = static_cast<std::size_t>(self.pixels_.width) * self.pixels_.channels;
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = &self.pixels_.data[stride * in.output_scanline];
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
}

util::Error TurnedJpeg::LibjpegError() const { return util::Error::New(reader_.errors.message); }

util::Error TurnedJpeg::ReadHeader() {
  if (!RunGuarded(reader_.errors, ReadHeaderStep, *this)) return LibjpegError();
  metadata_ = ReadJpegMetadata(reader_.cinfo.marker_list);
  orientation_ = FindExifOrientation(metadata_.exif);
  return util::Error();
}

bool TurnedJpeg::NeedsTurning() const {
  const J_COLOR_SPACE stored = reader_.cinfo.jpeg_color_space;
  return orientation_ && orientation_->value != 1 && stored != JCS_CMYK && stored != JCS_YCCK;
}

util::Error TurnedJpeg::WriteUprightPng(util::fs::File& png) {
  if (!RunGuarded(reader_.errors, StartStep, *this)) return LibjpegError();
  const jpeg_decompress_struct& in = reader_.cinfo;
  pixels_.width = static_cast<int>(in.output_width);
  pixels_.height = static_cast<int>(in.output_height);
  pixels_.channels = in.output_components;
  pixels_.data.resize(static_cast<std::size_t>(pixels_.width) * pixels_.height * pixels_.channels);
  if (!RunGuarded(reader_.errors, DecodeStep, *this)) return LibjpegError();

  const int orientation = orientation_->value;
  SetExifOrientation(metadata_.exif, *orientation_, 1);
  return WritePngWithMetadata(pixels_, orientation, metadata_, png);
}

}  // namespace tools
