// A GIF's shape: the logical screen's size and the number of image descriptors, found by walking every
// block and skipping the data sub-blocks by their lengths up to the trailer.
#include <string>

#include "img/byte_order.h"
#include "img/shape_readers.h"

namespace img {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kScreenDescriptorSize = 7;
constexpr size_t kImageDescriptorSize = 9;  // after its separator
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kColorTableFlag = 0x80;

// The size of the colour table that a descriptor's packed field announces, 0 without one.
uint64_t ColorTableSize(uint8_t packed) { return packed & kColorTableFlag ? 3u << ((packed & 7) + 1) : 0; }

// Skips a run of data sub-blocks up to its terminating empty block.
bool SkipSubBlocks(ByteReader& reader) {
  std::string length;
  for (;;) {
    if (!reader.Read(1, length)) {
      return false;
    }
    if (length[0] == 0) {
      return true;
    }
    if (!reader.Skip(static_cast<uint8_t>(length[0]))) {
      return false;
    }
  }
}

}  // namespace

ShapeResult ReadGIFShape(ByteReader& reader) {
  ImageShape shape;
  shape.Frames = 0;
  std::string field;
  if (!reader.Skip(kHeaderSize) || !reader.Read(kScreenDescriptorSize, field)) {
    return {{}, CutShort("gif")};
  }
  shape.Width = static_cast<int>(LittleEndian(field.substr(0, 2)));
  shape.Height = static_cast<int>(LittleEndian(field.substr(2, 2)));
  if (shape.Width == 0 || shape.Height == 0) {
    return {{}, base::Error::New("gif: the screen has no pixels")};
  }
  if (!reader.Skip(ColorTableSize(static_cast<uint8_t>(field[4])))) {
    return {{}, CutShort("gif")};
  }
  for (;;) {
    if (!reader.Read(1, field)) {
      return {{}, CutShort("gif")};
    }
    const auto block = static_cast<uint8_t>(field[0]);
    if (block == kTrailer) {
      break;
    }
    bool walked = false;
    if (block == kImageSeparator) {
      ++shape.Frames;
      // The descriptor, its colour table, the LZW code size, then the data.
      walked = reader.Read(kImageDescriptorSize, field) &&
               reader.Skip(ColorTableSize(static_cast<uint8_t>(field[8])) + 1) && SkipSubBlocks(reader);
    } else if (block == kExtensionIntroducer) {
      walked = reader.Skip(1) && SkipSubBlocks(reader);  // past the label
    } else {
      return {{}, base::Error::New("gif: unknown block")};
    }
    if (!walked) {
      return {{}, CutShort("gif")};
    }
  }
  if (shape.Frames == 0) {
    return {{}, base::Error::New("gif: no image")};
  }
  return {shape, {}};
}

}  // namespace img
