/*
 * Drives giflib over a stdio stream and supplies the steps that GIF decoding shares: advancing to
 * an image, building its palette and ordering its rows. Once ReadUpToNextImage finds an image, its
 * pixel lines must be read before the next call, since giflib carries on from where the stream
 * stands.
 */
#include "img/gif_session.h"

#include <algorithm>
#include <string>

namespace img {

namespace {

int OnRead(GifFileType* gif, GifByteType* data, int length) {
  return static_cast<int>(std::fread(data, 1, length, static_cast<std::FILE*>(gif->UserData)));
}

}  // namespace

GIFSession::GIFSession(std::FILE* file) { GIF = DGifOpen(file, OnRead, &OpenError); }

GIFSession::~GIFSession() {
  if (GIF) {
    int ignored = 0;
    DGifCloseFile(GIF, &ignored);
  }
}

base::Error GIFSession::Error() const {
  // A failed open leaves no GIF object to ask, so the code then comes from OpenError.
  // GifErrorString gives null for codes it doesn't know.
  const char* text = GifErrorString(GIF ? GIF->Error : OpenError);
  return base::Error::New(std::string("gif: ") + (text ? text : "unknown error"));
}

base::Error ReadUpToNextImage(GIFSession& session, FrameControl& control, bool& found) {
  GifFileType* gif = session.GIF;
  control = {};
  found = false;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) != GIF_OK) {
      return session.Error();
    }
    if (type == IMAGE_DESC_RECORD_TYPE) {
      found = true;
      return DGifGetImageDesc(gif) == GIF_OK ? base::Error() : session.Error();
    }
    if (type == TERMINATE_RECORD_TYPE) {
      return {};
    }
    if (type != EXTENSION_RECORD_TYPE) {
      continue;
    }
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
      return session.Error();
    }
    GraphicsControlBlock gcb;
    // A later control block replaces an earlier one; one that giflib can't parse leaves the
    // settings as they were.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
      control = {gcb.TransparentColor, gcb.DisposalMode};
    }
    // The remaining sub-blocks must be drained, whatever the extension, to reach the next record;
    // block turns null at the end.
    while (block) {
      if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
        return session.Error();
      }
    }
  }
}

base::Error MakePalette(const GifFileType& gif, int transparent, Palette& palette) {
  const ColorMapObject* colours = gif.Image.ColorMap ? gif.Image.ColorMap : gif.SColorMap;
  if (!colours) {
    return base::Error::New("gif: no colour table");
  }
  for (auto& entry : palette) {
    entry = {0, 0, 0, 255};
  }
  const int count = std::clamp(colours->ColorCount, 0, 256);
  for (int i = 0; i < count; ++i) {
    palette[i] = {colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue, 255};
  }
  // Written after the colours so that it overrides the table's entry; NO_TRANSPARENT_COLOR is -1
  // and fails the range test.
  if (transparent >= 0 && transparent < 256) {
    palette[transparent] = {0, 0, 0, 0};
  }
  return {};
}

std::vector<int> InterlacedOrder(int height) {
  std::vector<int> order;
  order.reserve(height);
  // Four passes: a height of 10 gives 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) {
      order.push_back(y);
    }
  }
  return order;
}

}  // namespace img
