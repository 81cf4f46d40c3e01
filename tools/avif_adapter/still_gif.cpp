#include "avif_adapter/still_gif.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace tools {

namespace {

// As many pixels as the server decodes; a screen declaring more is refused before memory is taken for it.
constexpr uint64_t kMaxPixels = 100'000'000;
// A GIF's XMP packet is followed by bytes (1, 255, 254 ... 1, 0) that end any reading of it as sub-blocks
// on the extension's end; read so, the packet comes with this many of them.
constexpr std::size_t kXMPTrailer = 257;

// An open giflib reader on bytes in memory, closed when the object goes.
class GIFReader {
 public:
  explicit GIFReader(std::string_view bytes) : bytes_(bytes) { GIF = DGifOpen(this, OnRead, &openError_); }
  ~GIFReader() {
    int ignored = 0;
    if (GIF) DGifCloseFile(GIF, &ignored);
  }
  GIFReader(const GIFReader&) = delete;
  GIFReader& operator=(const GIFReader&) = delete;

  base::Error Error() const {
    const char* text = GifErrorString(GIF ? GIF->Error : openError_);
    return base::Error::New(std::string("gif: ") + (text ? text : "unknown error"));
  }

  GifFileType* GIF = nullptr;

 private:
  static int OnRead(GifFileType* gif, GifByteType* data, int length) {
    std::string_view& bytes = static_cast<GIFReader*>(gif->UserData)->bytes_;
    const std::size_t count = std::min(bytes.size(), static_cast<std::size_t>(length));
    std::memcpy(data, bytes.data(), count);
    bytes.remove_prefix(count);
    return static_cast<int>(count);
  }

  std::string_view bytes_;
  int openError_ = 0;
};

// What the extensions before the frame said.
struct Extensions {
  int Transparent = NO_TRANSPARENT_COLOR;
  PictureMetadata Metadata;
};

// An application extension's data: its sub-blocks joined, or for XMP, whose packet is stored raw, the
// sub-blocks with their length bytes and without the trailer.
base::Error ReadApplication(GIFReader& reader, std::string_view name, GifByteType* block, Extensions& found) {
  const bool xmp = name == "XMP DataXMP";
  const bool icc = name == "ICCRGBG1012";
  std::string data;
  while (block) {
    if (DGifGetExtensionNext(reader.GIF, &block) != GIF_OK) return reader.Error();
    if (!block) break;
    if (xmp) data.push_back(static_cast<char>(block[0]));
    data.append(reinterpret_cast<const char*>(block + 1), block[0]);
  }
  if (xmp && data.size() > kXMPTrailer) found.Metadata.XMP = data.substr(0, data.size() - kXMPTrailer);
  if (icc) found.Metadata.ICC = std::move(data);
  return base::Error();
}

base::Error ReadExtension(GIFReader& reader, Extensions& found) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(reader.GIF, &code, &block) != GIF_OK) return reader.Error();
  if (code == GRAPHICS_EXT_FUNC_CODE && block) {
    GraphicsControlBlock control;
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) found.Transparent = control.TransparentColor;
  }
  if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11) {
    return ReadApplication(reader, std::string_view(reinterpret_cast<const char*>(block + 1), 11), block, found);
  }
  while (block) {
    if (DGifGetExtensionNext(reader.GIF, &block) != GIF_OK) return reader.Error();
  }
  return base::Error();
}

// The frame's rows in the order they are stored: an interlaced frame's in its four passes.
std::vector<int> StoredRowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
    for (int y = start; y < height; y += step) rows.push_back(y);
  }
  return rows;
}

// The frame painted on a transparent screen.
base::Error ReadFrame(GIFReader& reader, int transparent, Pixels& screen) {
  const GifFileType& gif = *reader.GIF;
  const GifImageDesc& frame = gif.Image;
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif.SColorMap;
  if (!colours) return base::Error::New("gif: the frame has no colour table");
  std::vector<GifPixelType> row(std::max(frame.Width, 0));
  for (const int y : StoredRowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(reader.GIF, row.data(), frame.Width) != GIF_OK) return reader.Error();
    const int screenY = frame.Top + y;
    if (screenY < 0 || screenY >= screen.Height) continue;
    for (int x = 0; x < frame.Width; ++x) {
      const int screenX = frame.Left + x;
      if (screenX < 0 || screenX >= screen.Width || row[x] == transparent) continue;
      // An index past the table shows black, as the server's decoder shows it.
      const GifColorType colour = row[x] < colours->ColorCount ? colours->Colors[row[x]] : GifColorType{0, 0, 0};
      uint8_t* pixel = &screen.Data[(static_cast<std::size_t>(screenY) * screen.Width + screenX) * 4];
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 255;
    }
  }
  return base::Error();
}

}  // namespace

std::pair<StillGIF, base::Error> ReadStillGIF(std::string_view gif) {
  GIFReader reader(gif);
  if (!reader.GIF) return {StillGIF(), reader.Error()};
  const auto width = static_cast<uint64_t>(std::max(reader.GIF->SWidth, 0));
  const auto height = static_cast<uint64_t>(std::max(reader.GIF->SHeight, 0));
  if (width == 0 || height == 0 || width * height > kMaxPixels) {
    return {StillGIF(), base::Error::New("gif: the picture is empty or too large")};
  }
  StillGIF still{{static_cast<int>(width), static_cast<int>(height), 4, std::vector<uint8_t>(width * height * 4)}, {}};
  Extensions found;
  bool framed = false;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(reader.GIF, &type) != GIF_OK) return {StillGIF(), reader.Error()};
    if (type == TERMINATE_RECORD_TYPE) break;
    base::Error err;
    if (type == EXTENSION_RECORD_TYPE) {
      err = ReadExtension(reader, found);
    } else if (type == IMAGE_DESC_RECORD_TYPE && framed) {
      return {StillGIF(), base::Error::New("gif: an animated GIF cannot be made a still AVIF")};
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      framed = true;
      err =
          DGifGetImageDesc(reader.GIF) == GIF_OK ? ReadFrame(reader, found.Transparent, still.Picture) : reader.Error();
    }
    if (err) return {StillGIF(), err};
  }
  if (!framed) return {StillGIF(), base::Error::New("gif: the file holds no picture")};
  still.Metadata = std::move(found.Metadata);
  return {std::move(still), base::Error()};
}

}  // namespace tools
