// A PNG's shape: the size from IHDR, the frames of an animated PNG from acTL, every chunk walked by its
// length up to IEND so that a cut file shows. An animated PNG has one fcTL chunk per frame.
#include <climits>
#include <string>

#include "img/byte_order.h"
#include "img/shape_readers.h"
#include "base/format.h"

namespace img {

namespace {

constexpr size_t kSignatureSize = 8;
constexpr uint64_t kMaxChunkLength = 0x7FFFFFFF;  // the format's own limit
constexpr size_t kIHDRLength = 13;
constexpr size_t kACTLLength = 8;

base::Error Damaged(const std::string& what) { return base::Error::New("png: " + what); }

}  // namespace

ShapeResult ReadPNGShape(ByteReader& reader) {
  ImageShape shape;
  std::string field;
  if (!reader.Skip(kSignatureSize)) {
    return {{}, CutShort("png")};
  }
  int64_t declaredFrames = 0;  // acTL's count; 0 without acTL
  int64_t frameControls = 0;
  for (bool first = true;; first = false) {
    if (!reader.Read(8, field)) {
      return {{}, CutShort("png")};
    }
    const uint64_t length = BigEndian(std::string_view(field).substr(0, 4));
    const std::string type = field.substr(4, 4);
    if (length > kMaxChunkLength) {
      return {{}, Damaged("chunk longer than the format allows")};
    }
    if (first != (type == "IHDR")) {
      return {{}, Damaged("IHDR is not the first chunk")};
    }
    if (type == "IEND") {
      if (!reader.Skip(length + 4)) {
        return {{}, CutShort("png")};
      }
      break;
    }
    uint64_t unread = length + 4;  // the data and the CRC
    if (type == "IHDR" || type == "acTL") {
      const size_t expected = type == "IHDR" ? kIHDRLength : kACTLLength;
      if (length != expected) {
        return {{}, Damaged(type + " of the wrong length")};
      }
      if (!reader.Read(8, field)) {
        return {{}, CutShort("png")};
      }
      const uint64_t a = BigEndian(std::string_view(field).substr(0, 4));
      const uint64_t b = BigEndian(std::string_view(field).substr(4, 4));
      if (type == "IHDR") {
        if (a == 0 || b == 0 || a > INT_MAX || b > INT_MAX) {
          return {{}, Damaged(base::Format("impossible size %dx%d", a, b))};
        }
        shape.Width = static_cast<int>(a);
        shape.Height = static_cast<int>(b);
      } else {
        if (a == 0 || a > INT_MAX) {
          return {{}, Damaged(base::Format("acTL declares %d frames", a))};
        }
        declaredFrames = static_cast<int64_t>(a);
      }
      unread -= 8;
    } else if (type == "fcTL") {
      ++frameControls;
    }
    if (!reader.Skip(unread)) {
      return {{}, CutShort("png")};
    }
  }
  if (declaredFrames > 0) {
    if (frameControls != declaredFrames) {
      return {{}, Damaged(base::Format("acTL declares %d frames, the file holds %d", declaredFrames, frameControls))};
    }
    shape.Frames = static_cast<int>(declaredFrames);
  }
  return {shape, {}};
}

}  // namespace img
