// A JPEG's shape: the size from the start-of-frame segment, turned by the orientation of the first EXIF
// segment. Every segment is walked by its length and the entropy-coded data between them scanned for the
// next marker, up to the end-of-image marker, so that a cut file shows; what follows that marker is not
// the image's.
#include <string>

#include "img/byte_order.h"
#include "img/exif_orientation.h"
#include "img/orientation.h"
#include "img/shape_readers.h"

namespace img {

namespace {

constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kEXIFSegment = 0xE1;

bool IsStartOfFrame(uint8_t marker) {
  // C4 (Huffman tables), C8 (reserved) and CC (arithmetic conditioning) share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers without a length: the restart markers and TEM.
bool IsStandalone(uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

base::Error Damaged(const std::string& what) { return base::Error::New("jpeg: " + what); }

// Reads the next marker's code, past any fill bytes; false at the end of the file.
bool NextMarker(ByteReader& reader, uint8_t& marker) {
  std::string byte;
  if (!reader.Read(1, byte) || static_cast<uint8_t>(byte[0]) != kMarker) {
    return false;
  }
  do {
    if (!reader.Read(1, byte)) {
      return false;
    }
  } while (static_cast<uint8_t>(byte[0]) == kMarker);
  marker = static_cast<uint8_t>(byte[0]);
  return true;
}

// Moves past entropy-coded data up to the next marker that is not a stuffed zero or a restart marker,
// and reads its code.
bool SkipScanData(ByteReader& reader, uint8_t& marker) {
  do {
    if (!reader.SkipTo(kMarker) || !NextMarker(reader, marker)) {
      return false;
    }
  } while (marker == 0 || (marker >= 0xD0 && marker <= 0xD7));
  return true;
}

}  // namespace

ShapeResult ReadJPEGShape(ByteReader& reader) {
  ImageShape shape;
  Orientation orientation = Orientation::None;
  bool sawEXIF = false;
  bool sawFrame = false;
  std::string segment;
  uint8_t marker = 0;
  if (!NextMarker(reader, marker) || marker != kStartOfImage) {
    return {{}, Damaged("no start-of-image marker")};
  }
  if (!NextMarker(reader, marker)) {
    return {{}, CutShort("jpeg")};
  }
  while (marker != kEndOfImage) {
    if (IsStandalone(marker)) {
      if (!NextMarker(reader, marker)) {
        return {{}, CutShort("jpeg")};
      }
      continue;
    }
    if (!reader.Read(2, segment)) {
      return {{}, CutShort("jpeg")};
    }
    const uint64_t length = BigEndian(segment);
    if (length < 2) {
      return {{}, Damaged("segment of impossible length")};
    }
    const bool wanted = (IsStartOfFrame(marker) && !sawFrame) || (marker == kEXIFSegment && !sawEXIF);
    if (wanted ? !reader.Read(length - 2, segment) : !reader.Skip(length - 2)) {
      return {{}, CutShort("jpeg")};
    }
    if (wanted && IsStartOfFrame(marker)) {
      if (segment.size() < 5) {
        return {{}, Damaged("start-of-frame segment too short")};
      }
      shape.Height = static_cast<int>(BigEndian(segment.substr(1, 2)));
      shape.Width = static_cast<int>(BigEndian(segment.substr(3, 2)));
      if (shape.Width == 0 || shape.Height == 0) {
        return {{}, Damaged("image has no pixels")};
      }
      sawFrame = true;
    } else if (wanted && segment.starts_with(kEXIFHeader)) {
      orientation = EXIFOrientation(std::string_view(segment).substr(kEXIFHeader.size()));
      sawEXIF = true;
    }
    const bool more = marker == kStartOfScan ? SkipScanData(reader, marker) : NextMarker(reader, marker);
    if (!more) {
      return {{}, CutShort("jpeg")};
    }
  }
  if (!sawFrame) {
    return {{}, Damaged("no start-of-frame segment")};
  }
  const Size upright = OrientedSize({shape.Width, shape.Height}, orientation);
  shape.Width = upright.Width;
  shape.Height = upright.Height;
  return {shape, {}};
}

}  // namespace img
