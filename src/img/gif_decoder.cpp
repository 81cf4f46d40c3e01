// GIF through giflib: the first frame only, painted on a transparent logical screen. Reading stops after
// that frame's pixel data, so the other frames of an animation cost nothing.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

#include "img/decoders.h"

namespace img {

namespace {

using Palette = std::array<std::array<uint8_t, 4>, 256>;

class GIFSession {
 public:
  explicit GIFSession(std::FILE* file) { GIF = DGifOpen(file, OnRead, &OpenError); }
  ~GIFSession() {
    if (GIF) {
      int ignored = 0;
      DGifCloseFile(GIF, &ignored);
    }
  }
  GIFSession(const GIFSession&) = delete;
  GIFSession& operator=(const GIFSession&) = delete;

  base::Error Error() const { return ErrorOf(GIF ? GIF->Error : OpenError); }

  GifFileType* GIF = nullptr;
  int OpenError = 0;

 private:
  static base::Error ErrorOf(int code) {
    const char* text = GifErrorString(code);
    return base::Error::New(std::string("gif: ") + (text ? text : "unknown error"));
  }
  static int OnRead(GifFileType* gif, GifByteType* data, int length) {
    return static_cast<int>(std::fread(data, 1, length, static_cast<std::FILE*>(gif->UserData)));
  }
};

// Skips to the first image descriptor, noting the transparent colour of its graphic control block.
base::Error ReadUpToFirstImage(GIFSession& session, int& transparent) {
  GifFileType* gif = session.GIF;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      return session.Error();
    }
    if (type == IMAGE_DESC_RECORD_TYPE) {
      return DGifGetImageDesc(gif) == GIF_OK ? base::Error() : session.Error();
    }
    if (type == TERMINATE_RECORD_TYPE) {
      return base::Error::New("gif: no image");
    }
    if (type != EXTENSION_RECORD_TYPE) {
      continue;
    }
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
      return session.Error();
    }
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
      transparent = control.TransparentColor;
    }
    while (block) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
        return session.Error();
      }
    }
  }
}

// Indexes outside the colour table show black rather than reading past it.
Palette MakePalette(const ColorMapObject& colours, int transparent) {
  Palette palette{};
  for (auto& entry : palette) {
    entry = {0, 0, 0, 255};
  }
  const int count = std::clamp(colours.ColorCount, 0, 256);
  for (int i = 0; i < count; ++i) {
    palette[i] = {colours.Colors[i].Red, colours.Colors[i].Green, colours.Colors[i].Blue, 255};
  }
  if (transparent >= 0 && transparent < 256) {
    palette[transparent] = {0, 0, 0, 0};
  }
  return palette;
}

// Paints one screen row: the frame's pixels where it covers the row, transparent elsewhere.
class ScreenPainter {
 public:
  ScreenPainter(const GifImageDesc& frame, int screenWidth, const Palette& palette)
      : frame_(frame), palette_(palette), row_(static_cast<size_t>(screenWidth) * 4) {
    first_ = std::min(frame.Left, screenWidth);
    stop_ = std::min(frame.Left + frame.Width, screenWidth);
  }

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

// Frame rows in the order an interlaced frame stores them.
std::vector<int> InterlacedOrder(int height) {
  std::vector<int> order;
  order.reserve(height);
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) {
      order.push_back(y);
    }
  }
  return order;
}

base::Error PaintFrame(GIFSession& session, ScreenPainter& painter, ThumbnailBuilder& builder) {
  GifFileType* gif = session.GIF;
  const GifImageDesc& frame = gif->Image;
  const int visibleRows = std::clamp(gif->SHeight - frame.Top, 0, frame.Height);
  std::vector<GifPixelType> lines;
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
    if (!frame.Interlace && DGifGetLine(gif, line, frame.Width) != GIF_OK) {
      return session.Error();
    }
    builder.PushRow(painter.Paint(line));
  }
  return {};
}

}  // namespace

base::Error DecodeGIF(std::FILE* file, ThumbnailBuilder& builder) {
  GIFSession session(file);
  if (!session.GIF) {
    return session.Error();
  }
  GifFileType* gif = session.GIF;
  if (auto error = builder.SetImageSize(gif->SWidth, gif->SHeight)) {
    return error;
  }
  int transparent = NO_TRANSPARENT_COLOR;
  if (auto error = ReadUpToFirstImage(session, transparent)) {
    return error;
  }
  const ColorMapObject* colours = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
  if (!colours) {
    return base::Error::New("gif: no colour table");
  }
  if (gif->Image.Width <= 0 || gif->Image.Height <= 0) {
    return base::Error::New("gif: empty frame");
  }
  const Palette palette = MakePalette(*colours, transparent);
  ScreenPainter painter(gif->Image, gif->SWidth, palette);
  builder.Start(Size{gif->SWidth, gif->SHeight}, 4);
  return PaintFrame(session, painter, builder);
}

}  // namespace img
