/*
 * Checks how an orientation is read from a raw TIFF block: the values 1 to 8 in both byte orders,
 * and Orientation::None as the fallback for damaged or unusual blocks. EXIFTIFF builds well-formed
 * blocks, and the second test cuts or patches some of them by hand, so those cases depend on the
 * byte layout EXIFTIFF writes.
 */
#include "img/exif_orientation.h"

#include <gtest/gtest.h>

#include <string>

#include "img/thumbnail_fixtures.h"

namespace {

using img::EXIFOrientation;
using img::Orientation;
using thumbnail_testing::EXIFTIFF;
using thumbnail_testing::kOrientationTag;
using thumbnail_testing::kShortType;
using thumbnail_testing::TIFFEntry;

// Filler whose tag sorts before Orientation's 0x0112, while the one of kXResolution sorts after
// it, so the wanted entry has to be found between others.
constexpr TIFFEntry kMake{0x010f, 2, 4, 0};
constexpr TIFFEntry kXResolution{0x011a, 5, 1, 0};

TIFFEntry OrientationEntry(uint16_t value) { return {kOrientationTag, kShortType, 1, value}; }

// A little-endian file's four bytes at `at` set to `value`.
std::string Patched(std::string tiff, size_t at, uint32_t value) {
  // Lowest byte first: 24 is stored as the hex bytes 18 00 00 00. The four bytes must already
  // exist, since nothing here grows the string.
  for (int i = 0; i < 4; ++i) {
    tiff[at + i] = static_cast<char>(value >> (8 * i));
  }
  return tiff;
}

TEST(EXIFOrientationTest, ReadsEveryValueInBothByteOrders) {
  for (const char* order : {"II", "MM"}) {
    for (uint16_t value = 1; value <= 8; ++value) {
      SCOPED_TRACE(std::string(order) + " " + std::to_string(value));
      const std::string tiff = EXIFTIFF(order, {kMake, OrientationEntry(value), kXResolution});
      EXPECT_EQ(EXIFOrientation(tiff), static_cast<Orientation>(value));
    }
  }
}

TEST(EXIFOrientationTest, DamagedOrMissingMeansUpright) {
  const std::string good = EXIFTIFF("II", {kMake, OrientationEntry(6)});
  // Header 8, entry count 2, two entries of 12 bytes: 34. Keeping 33 bytes cuts into the
  // Orientation entry, which is the last one.
  const size_t ifdEnd = 8 + 2 + 2 * 12;
  // The IFD moved past some padding is still found; the cases below differ from it in one fault each.
  std::string moved = good;
  moved.insert(8, 16, '\0');
  ASSERT_EQ(EXIFOrientation(Patched(moved, 4, 24)), Orientation::Rotate90);

  struct Case {
    const char* Name;
    std::string Tiff;
  };
  const Case cases[] = {
      {"empty", ""},
      {"header cut short", good.substr(0, 7)},
      {"unknown byte order", "IM" + good.substr(2)},
      {"wrong magic number", good.substr(0, 2) + "\x2b" + good.substr(3)},
      {"no orientation tag", EXIFTIFF("II", {kMake, kXResolution})},
      {"no entries", EXIFTIFF("MM", {})},
      {"value 0", EXIFTIFF("MM", {OrientationEntry(0)})},
      {"value 9", EXIFTIFF("II", {OrientationEntry(9)})},
      {"value 0xffff", EXIFTIFF("MM", {OrientationEntry(0xffff)})},
      {"LONG instead of SHORT", EXIFTIFF("II", {{kOrientationTag, 4, 1, 6}})},
      {"two values", EXIFTIFF("II", {{kOrientationTag, kShortType, 2, 6}})},
      {"entry table cut short", good.substr(0, ifdEnd - 1)},
      {"entry count beyond the data", good.substr(0, 8) + "\x40" + good.substr(9)},
      {"IFD offset at the end", Patched(good, 4, static_cast<uint32_t>(good.size()))},
      {"IFD offset one byte before the end", Patched(good, 4, static_cast<uint32_t>(good.size() - 1))},
      {"IFD offset that wraps a 32-bit sum", Patched(good, 4, 0xffffffff)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(EXIFOrientation(c.Tiff), Orientation::None);
  }
}

}  // namespace
