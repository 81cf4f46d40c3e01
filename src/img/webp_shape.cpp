// A WebP's shape: the RIFF container's chunks walked by their lengths; the size from the lossy (VP8) or
// lossless (VP8L) bitstream's header, or the extended format's (VP8X) canvas, and the frames of an
// animation counted as its ANMF chunks.
#include <algorithm>
#include <string>

#include "img/byte_order.h"
#include "img/shape_readers.h"

namespace img {

namespace {

constexpr size_t kRIFFHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr uint8_t kAnimationFlag = 0x02;
constexpr uint8_t kLosslessSignature = 0x2F;
// A chunk's fields read to learn the size: VP8's frame tag and start code and dimensions, VP8L's
// signature and packed dimensions, VP8X's flags and canvas.
constexpr size_t kVP8HeaderSize = 10;
constexpr size_t kVP8LHeaderSize = 5;
constexpr size_t kVP8XHeaderSize = 10;

base::Error Damaged(const std::string& what) { return base::Error::New("webp: " + what); }

// The image's size from the start of a VP8, VP8L or VP8X chunk's payload; false for a broken header.
bool SizeOf(const std::string& type, std::string_view data, ImageShape& shape) {
  if (type == "VP8 ") {
    if (data.size() < kVP8HeaderSize || data.substr(3, 3) != "\x9d\x01\x2a") {
      return false;
    }
    shape.Width = static_cast<int>(LittleEndian(data.substr(6, 2)) & 0x3FFF);
    shape.Height = static_cast<int>(LittleEndian(data.substr(8, 2)) & 0x3FFF);
  } else if (type == "VP8L") {
    if (data.size() < kVP8LHeaderSize || static_cast<uint8_t>(data[0]) != kLosslessSignature) {
      return false;
    }
    const uint64_t packed = LittleEndian(data.substr(1, 4));
    shape.Width = static_cast<int>((packed & 0x3FFF) + 1);
    shape.Height = static_cast<int>((packed >> 14 & 0x3FFF) + 1);
  } else {
    if (data.size() < kVP8XHeaderSize) {
      return false;
    }
    shape.Width = static_cast<int>(LittleEndian(data.substr(4, 3)) + 1);
    shape.Height = static_cast<int>(LittleEndian(data.substr(7, 3)) + 1);
  }
  return shape.Width > 0 && shape.Height > 0;
}

}  // namespace

ShapeResult ReadWebPShape(ByteReader& reader) {
  std::string field;
  if (!reader.Read(kRIFFHeaderSize, field)) {
    return {{}, CutShort("webp")};
  }
  const uint64_t riffSize = LittleEndian(field.substr(4, 4));
  if (riffSize < 4 || riffSize - 4 > reader.Left()) {
    return {{}, CutShort("webp")};
  }
  uint64_t left = riffSize - 4;  // the chunks after "WEBP"; anything past them is not the image's
  ImageShape shape;
  bool sized = false;
  bool animated = false;
  bool hasBitstream = false;
  int frames = 0;
  while (left > 0) {
    if (left < kChunkHeaderSize || !reader.Read(kChunkHeaderSize, field)) {
      return {{}, CutShort("webp")};
    }
    const std::string type = field.substr(0, 4);
    const uint64_t length = LittleEndian(field.substr(4, 4));
    const uint64_t padded = length + (length & 1);
    if (padded > left - kChunkHeaderSize) {
      return {{}, CutShort("webp")};
    }
    left -= kChunkHeaderSize + padded;
    uint64_t unread = padded;
    const bool first = !sized && !hasBitstream && frames == 0;
    if (first && type != "VP8 " && type != "VP8L" && type != "VP8X") {
      return {{}, Damaged("no image header")};
    }
    if (type == "VP8 " || type == "VP8L" || type == "VP8X") {
      const size_t header = std::min<uint64_t>(length, kVP8HeaderSize);
      if (!reader.Read(header, field)) {
        return {{}, CutShort("webp")};
      }
      unread -= header;
      hasBitstream = hasBitstream || type != "VP8X";
      if (first) {
        if (!SizeOf(type, field, shape)) {
          return {{}, Damaged("broken " + type + " header")};
        }
        animated = type == "VP8X" && (static_cast<uint8_t>(field[0]) & kAnimationFlag);
        sized = true;
      }
    } else if (type == "ANMF") {
      ++frames;
    }
    if (!reader.Skip(unread)) {
      return {{}, CutShort("webp")};
    }
  }
  if (animated ? frames == 0 : !hasBitstream) {
    return {{}, Damaged("no image data")};
  }
  shape.Frames = animated ? frames : 1;
  return {shape, {}};
}

}  // namespace img
