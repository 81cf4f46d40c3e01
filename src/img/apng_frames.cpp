// The frames of an animated PNG: each frame's fcTL and data chunks (IDAT, or fdAT without its sequence
// number) are made into a PNG of the frame's own size with the file's header chunks, decoded by libpng
// and laid on the canvas as its blend and dispose operations say. The profile of the file's iCCP is
// applied to each picture taken. A PNG without acTL is its one image.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "img/animation_canvas.h"
#include "img/byte_order.h"
#include "img/color_transform.h"
#include "img/decoders.h"
#include "img/png_chunk.h"
#include "img/png_decoder.h"

namespace img {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr size_t kFrameControlLength = 26;

struct Chunk {
  std::string_view Type;
  std::string_view Data;
};

// The chunks of a PNG whose structure the shape reader has walked; reading stops at one that does not fit.
std::vector<Chunk> ChunksOf(std::string_view png) {
  std::vector<Chunk> chunks;
  for (size_t at = kSignature.size(); at + 12 <= png.size();) {
    const uint64_t length = BigEndian(png.substr(at, 4));
    if (length > png.size() - at - 12) break;
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

struct Frame {
  FrameRect Rect;
  Disposal Dispose = Disposal::Keep;
  bool Blend = false;
  std::string Data;  // the frame's compressed image data
};

Frame FrameFrom(std::string_view control) {
  Frame frame;
  frame.Rect = {static_cast<int>(BigEndian(control.substr(12, 4))), static_cast<int>(BigEndian(control.substr(16, 4))),
                static_cast<int>(BigEndian(control.substr(4, 4))), static_cast<int>(BigEndian(control.substr(8, 4)))};
  const auto dispose = static_cast<uint8_t>(control[24]);
  frame.Dispose = dispose == 1 ? Disposal::Clear : dispose == 2 ? Disposal::Restore : Disposal::Keep;
  frame.Blend = control[25] == 1;
  return frame;
}

// The frame as a PNG of its own: IHDR with the frame's size, the header chunks, its data as one IDAT.
std::string FramePNG(const Frame& frame, std::string_view ihdr, const std::string& header) {
  std::string size;
  for (const int value : {frame.Rect.Width, frame.Rect.Height}) {
    for (int shift = 24; shift >= 0; shift -= 8) size += static_cast<char>(static_cast<uint32_t>(value) >> shift);
  }
  return std::string(kSignature) + MakePNGChunk("IHDR", size + std::string(ihdr.substr(8))) + header +
         MakePNGChunk("IDAT", frame.Data) + MakePNGChunk("IEND", "");
}

// The frame's pixels as packed RGBA.
std::vector<uint8_t> RGBAOf(Image image) {
  if (image.Channels == 4) {
    return std::move(image.Pixels);
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(image.Width) * image.Height * 4, 255);
  for (size_t i = 0, count = rgba.size() / 4; i < count; ++i) {
    std::copy_n(&image.Pixels[i * 3], 3, &rgba[i * 4]);
  }
  return rgba;
}

base::Error Damaged(const char* what) { return base::Error::New(std::string("png: ") + what); }

// Splits the chunks into the header chunks every frame needs and the frames of the animation; the
// default image is one of them only when its fcTL comes before it.
base::Error Split(const std::vector<Chunk>& chunks, std::string& header, std::vector<Frame>& frames) {
  for (const Chunk& chunk : chunks) {
    if (chunk.Type == "fcTL") {
      if (chunk.Data.size() != kFrameControlLength) return Damaged("fcTL of the wrong length");
      frames.push_back(FrameFrom(chunk.Data));
    } else if (chunk.Type == "IDAT" || chunk.Type == "fdAT") {
      const size_t skip = chunk.Type == "fdAT" ? 4 : 0;
      if (chunk.Data.size() < skip) return Damaged("fdAT too short");
      if (!frames.empty()) frames.back().Data.append(chunk.Data.substr(skip));
    } else if (frames.empty() && chunk.Type != "IHDR" && chunk.Type != "acTL" && chunk.Type != "IEND") {
      header += MakePNGChunk(chunk.Type, chunk.Data);
    }
  }
  return {};
}

base::Error DecodeAnimation(const std::vector<Chunk>& chunks, const std::vector<int>& indices,
                            std::vector<Image>& frames) {
  if (chunks[0].Type != "IHDR" || chunks[0].Data.size() != 13) return Damaged("no IHDR");
  std::string header;
  std::vector<Frame> animation;
  if (auto error = Split(chunks, header, animation)) return error;
  const auto icc = std::find_if(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.Type == "iCCP"; });
  const int width = static_cast<int>(BigEndian(chunks[0].Data.substr(0, 4)));
  const int height = static_cast<int>(BigEndian(chunks[0].Data.substr(4, 4)));
  AnimationCanvas canvas(width, height);
  std::string profile;
  size_t next = 0;
  for (size_t index = 0; index < animation.size() && next < indices.size(); ++index) {
    Frame& frame = animation[index];
    if (index == 0 && frame.Dispose == Disposal::Restore) frame.Dispose = Disposal::Clear;
    ImageBuilder builder(ImageBuilder::Fit::Full);
    if (auto error = DecodePNGBytes(FramePNG(frame, chunks[0].Data, header), builder)) return error;
    if (icc != chunks.end()) profile = builder.ColorProfile();
    const std::vector<uint8_t> rgba = RGBAOf(builder.Finish());
    canvas.Draw(frame.Rect, rgba.data(), frame.Blend, frame.Dispose);
    if (static_cast<int>(index) == indices[next]) {
      frames.push_back(canvas.Picture());
      ConvertToSRGB(frames.back(), profile);
      ++next;
    }
    canvas.Dispose();
  }
  return next == indices.size() ? base::Error() : Damaged("fewer frames than acTL declares");
}

}  // namespace

base::Error DecodePNGFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames) {
  auto [png, readErr] = ReadStream(file, "png");
  if (readErr) return readErr;
  const std::vector<Chunk> chunks = ChunksOf(png);
  if (std::any_of(chunks.begin(), chunks.end(), [](const Chunk& c) { return c.Type == "acTL"; })) {
    return DecodeAnimation(chunks, indices, frames);
  }
  ImageBuilder builder(ImageBuilder::Fit::Full);
  if (auto error = DecodePNGBytes(png, builder)) return error;
  frames.push_back(FinishInSRGB(builder));
  return {};
}

}  // namespace img
