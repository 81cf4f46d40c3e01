// libjpeg reports errors by calling back; the callback longjmps to RunGuarded, and no frame it skips holds
// an object with a destructor.
#include "cwebp_adapter/turned_jpeg.h"

#include "cwebp_adapter/png_with_metadata.h"

namespace tools {

void TurnedJPEG::ReadHeaderStep(TurnedJPEG& self) { self.reader_.ReadHeader(); }

// The output colour space must be chosen after the header is read and before decompression starts.
// Grey keeps its single channel, so the PNG is grey too.
void TurnedJPEG::StartStep(TurnedJPEG& self) {
  jpeg_decompress_struct& in = self.reader_.Cinfo;
  in.out_color_space = in.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&in);
}

// Grey is expanded to three equal channels here. libjpeg has no conversion from CMYK or YCCK to
// RGB, so such a file ends in an error.
void TurnedJPEG::StartRGBStep(TurnedJPEG& self) {
  self.reader_.Cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&self.reader_.Cinfo);
}

void TurnedJPEG::DecodeStep(TurnedJPEG& self) {
  jpeg_decompress_struct& in = self.reader_.Cinfo;
  const std::size_t stride = static_cast<std::size_t>(self.pixels_.Width) * self.pixels_.Channels;
  // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the next
  // row's place in the buffer.
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = &self.pixels_.Data[stride * in.output_scanline];
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
}

base::Error TurnedJPEG::LibjpegError() const { return base::Error::New(reader_.Errors.Message); }

base::Error TurnedJPEG::ReadHeader() {
  if (!RunGuarded(reader_.Errors, ReadHeaderStep, *this)) return LibjpegError();
  // Done outside the guard, because collecting the metadata builds objects that a longjmp must not
  // skip.
  metadata_ = ReadJPEGMetadata(reader_.Cinfo.marker_list);
  orientation_ = FindEXIFOrientation(metadata_.EXIF);
  return base::Error();
}

// Meaningful only after ReadHeader has succeeded. A missing orientation counts as upright.
bool TurnedJPEG::NeedsTurning() const {
  const J_COLOR_SPACE stored = reader_.Cinfo.jpeg_color_space;
  return orientation_ && orientation_->Value != 1 && stored != JCS_CMYK && stored != JCS_YCCK;
}

// Works in two guarded steps: the output size is known only after `start`, and the buffer is
// allocated between them, where no longjmp can pass over it. Needs ReadHeader first, and runs once
// per object, as DecodeStep finishes the decompression.
std::pair<int, base::Error> TurnedJPEG::Decode(void (*start)(TurnedJPEG&)) {
  if (!RunGuarded(reader_.Errors, start, *this)) return {1, LibjpegError()};
  const jpeg_decompress_struct& in = reader_.Cinfo;
  pixels_.Width = static_cast<int>(in.output_width);
  pixels_.Height = static_cast<int>(in.output_height);
  pixels_.Channels = in.output_components;
  pixels_.Data.resize(static_cast<std::size_t>(pixels_.Width) * pixels_.Height * pixels_.Channels);
  if (!RunGuarded(reader_.Errors, DecodeStep, *this)) return {1, LibjpegError()};
  if (!orientation_) return {1, base::Error()};
  // The EXIF now says 1 so that no viewer turns the picture again, while the returned value, say
  // 6, still tells the caller how the pixels lie.
  SetEXIFOrientation(metadata_.EXIF, *orientation_, 1);
  return {orientation_->Value, base::Error()};
}

std::pair<std::string, base::Error> TurnedJPEG::UprightPNG() {
  auto [orientation, err] = Decode(StartStep);
  if (err) return {std::string(), err};
  // The pixels are still as stored; PNGWithMetadata turns them row by row, which spares a second
  // full buffer.
  return PNGWithMetadata(pixels_, orientation, metadata_);
}

std::pair<Pixels, base::Error> TurnedJPEG::UprightRGB() {
  auto [orientation, err] = Decode(StartRGBStep);
  if (err) return {Pixels(), err};
  // Upright pixels are moved out without a copy, which leaves pixels_ empty for later use.
  if (orientation == 1) return {std::move(pixels_), base::Error()};
  const Size size = UprightSize(pixels_, orientation);
  Pixels upright{size.Width, size.Height, pixels_.Channels, {}};
  const std::size_t stride = static_cast<std::size_t>(size.Width) * upright.Channels;
  upright.Data.resize(stride * size.Height);
  for (int y = 0; y < size.Height; ++y) UprightRow(pixels_, orientation, y, &upright.Data[stride * y]);
  return {std::move(upright), base::Error()};
}

}  // namespace tools
