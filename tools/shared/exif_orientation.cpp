/*
 * Finds the orientation value in a TIFF block and overwrites it in place. The search checks the
 * byte-order mark and the magic number, follows the offset to the first directory and walks its
 * entries. The position and byte order it returns are what the setter relies on, without checking
 * bounds again.
 */
#include "shared/exif_orientation.h"

#include <cstdint>

namespace tools {

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;
constexpr std::size_t kEntrySize = 12;

// Reads unsigned numbers of the block's byte order, each inside the block or not at all.
class TIFFReader {
 public:
  TIFFReader(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::optional<uint32_t> Read(std::size_t offset, std::size_t size) const {
    // Subtracting after the first test avoids the wraparound that offset + size could have.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return std::nullopt;
    uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // The most significant byte comes first: little-endian 2A 00 is read as 00, then 2A, giving
      // 42.
      const auto byte = static_cast<unsigned char>(bytes_[offset + (bigEndian_ ? i : size - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

}  // namespace

std::optional<EXIFOrientation> FindEXIFOrientation(std::string_view exif) {
  const bool bigEndian = exif.starts_with("MM");
  if (!bigEndian && !exif.starts_with("II")) return std::nullopt;
  const TIFFReader tiff(exif, bigEndian);
  const auto magic = tiff.Read(2, 2);
  const auto directory = tiff.Read(4, 4);
  if (magic != 42u || !directory) return std::nullopt;
  const auto entries = tiff.Read(*directory, 2);
  if (!entries) return std::nullopt;
  for (std::size_t i = 0; i < *entries; ++i) {
    // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12 =
    // 22 and its value at 30.
    const std::size_t entry = *directory + 2 + i * kEntrySize;
    const auto tag = tiff.Read(entry, 2);
    if (!tag) return std::nullopt;
    if (*tag != kOrientationTag) continue;
    const auto type = tiff.Read(entry + 2, 2);
    const auto count = tiff.Read(entry + 4, 4);
    const auto value = tiff.Read(entry + 8, 2);
    if (type != kShortType || count != 1u || !value || *value < 1 || *value > 8) return std::nullopt;
    return EXIFOrientation{entry + 8, bigEndian, static_cast<int>(*value)};
  }
  return std::nullopt;
}

void SetEXIFOrientation(std::string& exif, const EXIFOrientation& where, int value) {
  const auto high = static_cast<char>(value >> 8);
  const auto low = static_cast<char>(value & 0xFF);
  exif[where.Offset] = where.BigEndian ? high : low;
  exif[where.Offset + 1] = where.BigEndian ? low : high;
}

}  // namespace tools
