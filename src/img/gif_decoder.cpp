// GIF through giflib: the first frame only, painted on a transparent logical screen. Reading stops after
// that frame's pixel data, so the other frames of an animation cost nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "img/decoders.h"
#include "img/gif_session.h"

namespace img {

namespace {

// Paints one screen row: the frame's pixels where it covers the row, transparent elsewhere.
class ScreenPainter {
 public:
  // The frame and palette are held by reference, so both must outlive the painter.
  ScreenPainter(const GifImageDesc& frame, int screenWidth, const Palette& palette)
      : frame_(frame), palette_(palette), row_(static_cast<size_t>(screenWidth) * 4) {
    // Columns past the right edge of the screen are cut off: on a screen 100 wide, a frame at Left
    // 90 and Width 20 paints columns 90 to 99.
    first_ = std::min(frame.Left, screenWidth);
    stop_ = std::min(frame.Left + frame.Width, screenWidth);
  }

  // The returned pointer is to the one reused row, so its pixels must be consumed before the next
  // call.
  const uint8_t* Paint(const GifPixelType* line) {
    std::fill(row_.begin(), row_.end(), 0);
    for (int x = first_; x < stop_; ++x) {
      std::memcpy(&row_[static_cast<size_t>(x) * 4], palette_[line[x - frame_.Left]].data(), 4);
    }
    return row_.data();
  }

 private:
  const GifImageDesc& frame_;
  const Palette& palette_;
  std::vector<uint8_t> row_;
  int first_ = 0;
  int stop_ = 0;
};

base::Error PaintFrame(GIFSession& session, ScreenPainter& painter, ImageBuilder& builder) {
  GifFileType* gif = session.GIF;
  const GifImageDesc& frame = gif->Image;
  // With a screen 50 high, a frame at Top 40 and Height 20 shows 10 rows; one starting below the
  // screen shows none.
  const int visibleRows = std::clamp(gif->SHeight - frame.Top, 0, frame.Height);
  std::vector<GifPixelType> lines;
  // Interlaced rows arrive out of order while the builder takes them top to bottom, so the whole
  // frame is held first. Its size is checked separately because it can differ from the screen's.
  // Other frames need just one line, reused.
  if (frame.Interlace) {
    if (auto error = CheckImageSize(frame.Width, frame.Height)) {
      return error;
    }
    lines.resize(static_cast<size_t>(frame.Width) * frame.Height);
    for (int y : InterlacedOrder(frame.Height)) {
      if (DGifGetLine(gif, &lines[static_cast<size_t>(y) * frame.Width], frame.Width) != GIF_OK) {
        return session.Error();
      }
    }
  } else {
    lines.resize(frame.Width);
  }
  for (int y = 0; y < gif->SHeight; ++y) {
    const int frameRow = y - frame.Top;
    if (frameRow < 0 || frameRow >= visibleRows) {
      builder.PushBlankRow();
      continue;
    }
    GifPixelType* line = &lines[frame.Interlace ? static_cast<size_t>(frameRow) * frame.Width : 0];
    // Lines are read only for visible rows; those below the screen stay unread, which is harmless
    // because decoding ends with this frame.
    if (!frame.Interlace && DGifGetLine(gif, line, frame.Width) != GIF_OK) {
      return session.Error();
    }
    builder.PushRow(painter.Paint(line));
  }
  return {};
}

}  // namespace

base::Error DecodeGIF(std::FILE* file, ImageBuilder& builder) {
  GIFSession session(file);
  if (!session.GIF) {
    return session.Error();
  }
  GifFileType* gif = session.GIF;
  // Refuses an empty or oversized screen before the painter's row is allocated from its width.
  if (auto error = builder.SetImageSize(gif->SWidth, gif->SHeight)) {
    return error;
  }
  FrameControl control;
  bool found = false;
  if (auto error = ReadUpToNextImage(session, control, found)) {
    return error;
  }
  if (!found) {
    return base::Error::New("gif: no image");
  }
  if (gif->Image.Width <= 0 || gif->Image.Height <= 0) {
    return base::Error::New("gif: empty frame");
  }
  Palette palette;
  if (auto error = MakePalette(*gif, control.Transparent, palette)) {
    return error;
  }
  ScreenPainter painter(gif->Image, gif->SWidth, palette);
  // Four channels, because the area around the frame and the transparent index need alpha.
  builder.Start(Size{gif->SWidth, gif->SHeight}, 4);
  return PaintFrame(session, painter, builder);
}

}  // namespace img
