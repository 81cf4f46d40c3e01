// WebP through libwebp's animation decoder, which lays an animation's frames on its canvas itself and
// takes a still image as one frame. Straight (not premultiplied) RGBA; the ICCP chunk's profile, read
// with the demuxer, is applied to each picture taken.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <webp/demux.h>

#include "img/color_transform.h"
#include "img/decoders.h"

namespace img {

namespace {

struct AnimDecoderCloser {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};
struct DemuxCloser {
  void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

std::string ICCOf(const WebPData& data) {
  const std::unique_ptr<WebPDemuxer, DemuxCloser> demuxer(WebPDemux(&data));
  WebPChunkIterator chunk;
  std::string icc;
  // Chunk numbers start at 1, so this takes the first ICCP chunk. The iterator has to be released
  // only when the call succeeds; otherwise the profile stays empty.
  if (demuxer && WebPDemuxGetChunk(demuxer.get(), "ICCP", 1, &chunk)) {
    icc.assign(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  return icc;
}

}  // namespace

base::Error DecodeWebPFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames) {
  auto [bytes, readErr] = ReadStream(file, "webp");
  if (readErr) {
    return readErr;
  }
  // A view, not a copy: bytes has to outlive decoder, which reads from it at each frame.
  const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) {
    return base::Error::New("webp: library version mismatch");
  }
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, AnimDecoderCloser> decoder(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) {
    return base::Error::New("webp: cannot decode the file");
  }
  if (auto error = CheckImageSize(info.canvas_width, info.canvas_height, kMaxDecodedPixels)) {
    return error;
  }
  const std::string icc = ICCOf(data);
  // The cast comes first so that the whole product is computed in size_t. A canvas of 100 by 50
  // takes 20000 bytes.
  const size_t canvasBytes = static_cast<size_t>(info.canvas_width) * info.canvas_height * 4;
  size_t next = 0;
  // Frames are decoded from the first on, since a later one may be drawn over its predecessors.
  // The indices count from 0 and must strictly rise: {0, 3} decodes four frames and keeps two.
  for (int index = 0; next < indices.size(); ++index) {
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    // An index past the last frame ends here too. The message counts from 1, and frames taken
    // before the failure stay in the caller's vector.
    if (!WebPAnimDecoderHasMoreFrames(decoder.get()) || !WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp)) {
      return base::Error::New("webp: damaged frame " + std::to_string(index + 1));
    }
    if (index != indices[next]) {
      continue;
    }
    // The decoder owns pixels and reuses the buffer for the next frame, so a picture that is kept
    // needs its own copy.
    std::vector<uint8_t> rgba(pixels, pixels + canvasBytes);
    const bool alpha = HasTransparency(rgba);
    frames.push_back(ImageFromRGBA(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height),
                                   std::move(rgba), alpha));
    ConvertToSRGB(frames.back(), icc);
    ++next;
  }
  return {};
}

}  // namespace img
