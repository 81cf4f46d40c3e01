/*
 * Checks finding and changing the orientation in EXIF blocks of both byte orders, whole and
 * damaged. FindEXIFOrientation returns the value together with its place, and SetEXIFOrientation
 * needs that result, so a search of the same block has to come first.
 */
#include "shared/exif_orientation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tools/tool_fixtures.h"

namespace tools {
namespace {

// A big-endian block with one directory entry: the orientation tag of the given type, count and value.
std::string BigEndianEXIF(uint16_t type, uint32_t count, uint16_t value) {
  // Byte order, the number 42, directory offset 8, an entry count of 1 and tag 0x0112. The
  // explicit length 12 keeps the zero bytes.
  std::string exif("MM\0\x2A\0\0\0\x08\0\x01\x01\x12", 12);
  exif += {static_cast<char>(type >> 8), static_cast<char>(type)};
  exif += {static_cast<char>(count >> 24), static_cast<char>(count >> 16), static_cast<char>(count >> 8),
           static_cast<char>(count)};
  // A short sits in the first two bytes of the four-byte value field, so the padding follows it.
  exif += {static_cast<char>(value >> 8), static_cast<char>(value), '\0', '\0'};
  return exif + std::string(4, '\0');
}

TEST(EXIFOrientation, FindsTheTagInEitherByteOrderAndRefusesDamagedOnes) {
  const std::string little = tools_test::MakeEXIF(6);
  struct Case {
    std::string Name;
    std::string EXIF;
    std::optional<int> Value;
  };
  // The refused blocks each break one thing. For example, the directory offset of 255 points
  // outside an 8-byte block, and the last case turns tag 0x0112 into 0x0113, stored low byte
  // first.
  const Case cases[] = {
      {"little-endian", little, 6},
      {"big-endian", BigEndianEXIF(3, 1, 8), 8},
      {"cut inside the directory", little.substr(0, 28), std::nullopt},
      {"directory past the end", std::string("II\x2A\0\xFF\0\0\0", 8), std::nullopt},
      {"no TIFF header", "Exif", std::nullopt},
      {"value out of range", BigEndianEXIF(3, 1, 9), std::nullopt},
      {"not a short", BigEndianEXIF(4, 1, 6), std::nullopt},
      {"two values", BigEndianEXIF(3, 2, 6), std::nullopt},
      {"no orientation tag", tools_test::MakeEXIF(6).replace(22, 2, "\x13\x01", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto found = FindEXIFOrientation(c.EXIF);
    ASSERT_EQ(found.has_value(), c.Value.has_value());
    if (found) {
      EXPECT_EQ(found->Value, *c.Value);
    }
  }
}

TEST(EXIFOrientation, SetWritesTheValueInPlaceAndNothingElse) {
  for (std::string exif : {tools_test::MakeEXIF(8), BigEndianEXIF(3, 1, 8)}) {
    const std::string before = exif;
    const auto where = FindEXIFOrientation(exif);
    ASSERT_TRUE(where);
    SetEXIFOrientation(exif, *where, 1);
    EXPECT_EQ(FindEXIFOrientation(exif)->Value, 1);
    std::size_t changed = 0;
    // Going from 8 to 1 alters only the low byte of the short, so exactly one byte may differ.
    for (std::size_t i = 0; i < exif.size(); ++i) changed += exif[i] != before[i];
    EXPECT_EQ(changed, 1u);
  }
}

}  // namespace
}  // namespace tools
