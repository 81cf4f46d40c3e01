/*
 * Turns an image file, or a JPEG held in memory, into decoded Images. DecodeImage reads the shape,
 * refuses pictures that are too large, picks the frames to decode, hands their indices to the
 * decoder for the format and finally compares each frame with the shape. Failures come back as
 * error values, including an allocation that fails while decoding.
 */
#include "img/decode_image.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "img/decoders.h"
#include "img/image_builder.h"
#include "img/image_shape.h"
#include "platform/files.h"
#include "base/format.h"

namespace img {

namespace {

using FrameDecoder = base::Error (*)(std::FILE*, const std::vector<int>&, std::vector<Image>&);

// Ignores the frame indices, as a JPEG gives one picture; the parameter is there to fit
// FrameDecoder.
base::Error DecodeJPEGFrame(std::FILE* file, const std::vector<int>&, std::vector<Image>& frames) {
  ImageBuilder builder(ImageBuilder::Fit::Full);
  if (auto error = DecodeJPEG(file, builder)) {
    return error;
  }
  frames.push_back(FinishInSRGB(builder));
  return {};
}

FrameDecoder DecoderFor(const std::string& format) {
  if (format == "jpg") return DecodeJPEGFrame;
  if (format == "png") return DecodePNGFrames;
  if (format == "gif") return DecodeGIFFrames;
  if (format == "webp") return DecodeWebPFrames;
  // Any format not named above lands here, so a new one needs its own line before this.
  return DecodeAVIFFrames;
}

}  // namespace

std::pair<Image, base::Error> DecodeJPEGImage(std::string_view jpeg) {
  ImageBuilder builder(ImageBuilder::Fit::Full);
  // Covers the colour conversion as well as the decoding, so running out of memory in either
  // becomes an error.
  try {
    if (auto error = DecodeJPEG(jpeg, builder)) return {{}, error};
    return {FinishInSRGB(builder), {}};
  } catch (const std::bad_alloc&) {
    return {{}, base::Error::New("out of memory decoding the image")};
  }
}

std::vector<int> SpreadFrames(int count, int wanted) {
  std::vector<int> indices;
  // At least one frame is asked for, even when wanted is zero or negative. A count of 0 makes n 0,
  // and the loop with its division never runs.
  const int n = std::min(count, std::max(wanted, 1));
  for (int i = 0; i < n; ++i) {
    // With count 10 and wanted 4 this gives 0, 2, 5 and 7. As n is at most count, the indices rise
    // without repeats and stay below count. The product is taken in 64 bits because it can exceed
    // an int.
    indices.push_back(static_cast<int>(static_cast<int64_t>(i) * count / n));
  }
  return indices;
}

std::pair<std::vector<Image>, base::Error> DecodeImage(const std::string& path, int maxFrames) {
  // The shape reader walks the whole structure first: a cut file fails here, and the frame count is known.
  auto [shape, shapeErr] = ReadImageShape(path);
  if (shapeErr) {
    return {{}, shapeErr};
  }
  // Comes before the decoder runs, so an oversized picture is refused on its header's word, before
  // memory is spent on its pixels.
  if (auto error = CheckImageSize(shape.Width, shape.Height, kMaxDecodedPixels)) {
    return {{}, error};
  }
  auto [file, openErr] = platform::OpenStream(path);
  if (openErr) {
    return {{}, openErr};
  }
  std::vector<Image> frames;
  const std::vector<int> indices = SpreadFrames(shape.Frames, maxFrames);
  try {
    if (auto error = DecoderFor(shape.Format)(file.get(), indices, frames)) {
      // Frames decoded before the error are dropped: the caller gets all of them or none.
      return {{}, error};
    }
  } catch (const std::bad_alloc&) {
    return {{}, base::Error::New("out of memory decoding the image")};
  }
  // What the headers say is what the comparison of shapes relies on; a picture of another size is damaged.
  for (const Image& frame : frames) {
    if (frame.Width != shape.Width || frame.Height != shape.Height) {
      return {{},
              base::Error::New(base::Format("%s: the picture is %dx%d, the file says %dx%d", shape.Format, frame.Width,
                                            frame.Height, shape.Width, shape.Height))};
    }
  }
  return {std::move(frames), {}};
}

}  // namespace img
