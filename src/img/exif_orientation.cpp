#include "img/exif_orientation.h"

#include <cstddef>
#include <cstdint>

namespace img {

namespace {

constexpr uint16_t kTIFFMagic = 42;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr size_t kTIFFHeaderSize = 8;
constexpr size_t kEntrySize = 12;

// Reads the TIFF data's integers in its byte order; the caller keeps every read within the data.
class TIFFReader {
 public:
  TIFFReader(std::string_view data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

  uint16_t U16(size_t at) const { return static_cast<uint16_t>(Read(at, 2)); }
  uint32_t U32(size_t at) const { return Read(at, 4); }

 private:
  uint32_t Read(size_t at, int bytes) const {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
      const auto byte = static_cast<uint8_t>(data_[at + (bigEndian_ ? i : bytes - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

  std::string_view data_;
  bool bigEndian_;
};

}  // namespace

Orientation EXIFOrientation(std::string_view tiff) {
  if (tiff.size() < kTIFFHeaderSize) {
    return Orientation::None;
  }
  const std::string_view order = tiff.substr(0, 2);
  if (order != "II" && order != "MM") {
    return Orientation::None;
  }
  const TIFFReader reader(tiff, order == "MM");
  if (reader.U16(2) != kTIFFMagic) {
    return Orientation::None;
  }
  // 64-bit sums: a 32-bit offset near its limit must not wrap around into range.
  const uint64_t ifd = reader.U32(4);
  if (ifd + 2 > tiff.size()) {
    return Orientation::None;
  }
  const uint16_t count = reader.U16(ifd);
  if (ifd + 2 + uint64_t{count} * kEntrySize > tiff.size()) {
    return Orientation::None;
  }
  for (size_t entry = ifd + 2; entry < ifd + 2 + size_t{count} * kEntrySize; entry += kEntrySize) {
    if (reader.U16(entry) != kOrientationTag) {
      continue;
    }
    if (reader.U16(entry + 2) != kShortType || reader.U32(entry + 4) != 1) {
      return Orientation::None;
    }
    // A single SHORT sits in the first two bytes of the value field.
    const uint16_t value = reader.U16(entry + 8);
    return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::None;
  }
  return Orientation::None;
}

}  // namespace img
