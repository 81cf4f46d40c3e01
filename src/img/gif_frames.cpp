// The frames of a GIF as a viewer shows them: each frame's pixels through its colour table (its
// transparent index left out) laid over the screen, then disposed of as its graphic control block says.
// Reading stops after the last frame wanted.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "img/animation_canvas.h"
#include "img/decoders.h"
#include "img/gif_session.h"

namespace img {

namespace {

Disposal DisposalOf(int mode) {
  switch (mode) {
    case DISPOSE_BACKGROUND: return Disposal::Clear;
    case DISPOSE_PREVIOUS: return Disposal::Restore;
    default: return Disposal::Keep;
  }
}

// The current frame's pixels as packed RGBA, rows in display order.
base::Error ReadFrame(GIFSession& session, const Palette& palette, std::vector<uint8_t>& rgba) {
  GifFileType* gif = session.GIF;
  const GifImageDesc& frame = gif->Image;
  std::vector<GifPixelType> line(frame.Width);
  rgba.resize(static_cast<size_t>(frame.Width) * frame.Height * 4);
  std::vector<int> order;
  if (frame.Interlace) {
    order = InterlacedOrder(frame.Height);
  }
  for (int row = 0; row < frame.Height; ++row) {
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) {
      return session.Error();
    }
    uint8_t* out = &rgba[static_cast<size_t>(frame.Interlace ? order[row] : row) * frame.Width * 4];
    for (int x = 0; x < frame.Width; ++x, out += 4) {
      const auto& colour = palette[line[x]];
      std::copy(colour.begin(), colour.end(), out);
    }
  }
  return {};
}

}  // namespace

base::Error DecodeGIFFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames) {
  GIFSession session(file);
  if (!session.GIF) {
    return session.Error();
  }
  GifFileType* gif = session.GIF;
  if (auto error = CheckImageSize(gif->SWidth, gif->SHeight, kMaxDecodedPixels)) {
    return error;
  }
  AnimationCanvas canvas(gif->SWidth, gif->SHeight);
  std::vector<uint8_t> rgba;
  size_t next = 0;
  for (int index = 0; next < indices.size(); ++index) {
    FrameControl control;
    bool found = false;
    if (auto error = ReadUpToNextImage(session, control, found)) {
      return error;
    }
    if (!found) {
      return base::Error::New("gif: fewer frames than the file showed");
    }
    const GifImageDesc& frame = gif->Image;
    if (auto error = CheckImageSize(frame.Width, frame.Height, kMaxDecodedPixels)) {
      return error;
    }
    Palette palette;
    if (auto error = MakePalette(*gif, control.Transparent, palette)) {
      return error;
    }
    if (auto error = ReadFrame(session, palette, rgba)) {
      return error;
    }
    canvas.Draw({frame.Left, frame.Top, frame.Width, frame.Height}, rgba.data(), true, DisposalOf(control.Disposal));
    if (index == indices[next]) {
      frames.push_back(canvas.Picture());
      ++next;
    }
    canvas.Dispose();
  }
  return {};
}

}  // namespace img
