// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cwebp_adapter/turned_jpeg.h"

#include "cwebp_adapter/png_with_metadata.h"

namespace tools {

void TurnedJPEG::ReadHeaderStep(TurnedJPEG& self) { self.reader_.ReadHeader(); }

void TurnedJPEG::StartStep(TurnedJPEG& self) {
  jpeg_decompress_struct& in = self.reader_.Cinfo;
  in.out_color_space = in.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&in);
}

void TurnedJPEG::DecodeStep(TurnedJPEG& self) {
  jpeg_decompress_struct& in = self.reader_.Cinfo;
  const std::size_t stride = static_cast<std::size_t>(self.pixels_.Width) * self.pixels_.Channels;
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = &self.pixels_.Data[stride * in.output_scanline];
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
}

base::Error TurnedJPEG::LibjpegError() const { return base::Error::New(reader_.Errors.Message); }

base::Error TurnedJPEG::ReadHeader() {
  if (!RunGuarded(reader_.Errors, ReadHeaderStep, *this)) return LibjpegError();
  metadata_ = ReadJPEGMetadata(reader_.Cinfo.marker_list);
  orientation_ = FindEXIFOrientation(metadata_.EXIF);
  return base::Error();
}

bool TurnedJPEG::NeedsTurning() const {
  const J_COLOR_SPACE stored = reader_.Cinfo.jpeg_color_space;
  return orientation_ && orientation_->Value != 1 && stored != JCS_CMYK && stored != JCS_YCCK;
}

std::pair<std::string, base::Error> TurnedJPEG::UprightPNG() {
  if (!RunGuarded(reader_.Errors, StartStep, *this)) return {std::string(), LibjpegError()};
  const jpeg_decompress_struct& in = reader_.Cinfo;
  pixels_.Width = static_cast<int>(in.output_width);
  pixels_.Height = static_cast<int>(in.output_height);
  pixels_.Channels = in.output_components;
  pixels_.Data.resize(static_cast<std::size_t>(pixels_.Width) * pixels_.Height * pixels_.Channels);
  if (!RunGuarded(reader_.Errors, DecodeStep, *this)) return {std::string(), LibjpegError()};

  const int orientation = orientation_->Value;
  SetEXIFOrientation(metadata_.EXIF, *orientation_, 1);
  return PNGWithMetadata(pixels_, orientation, metadata_);
}

}  // namespace tools
