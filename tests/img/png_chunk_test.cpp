/*
 * Checks the parsing of single PNG chunks and the search for color profile chunks in a whole PNG.
 * A chunk on the wire is a 4-byte big-endian length, a 4-byte type, the data and a 4-byte CRC, 12
 * bytes more than its data. Chunk builds such bytes for the tests, and is itself compared with the
 * well-known IEND bytes.
 */
#include "img/png_chunk.h"

#include <gtest/gtest.h>

#include "png_fixture.h"

namespace {

using img_testing::Chunk;
using img_testing::kPNGSignature;

using namespace std::string_literals;

TEST(ParsePNGChunk, ReadsTheFieldsAsTheyAre) {
  // The s suffix keeps the zero bytes that would otherwise end the string. The chunk takes 4 + 4 +
  // 3 + 4 = 15 bytes, and what trails it is left out.
  const std::string raw = "\0\0\0\x03tEXtabc\x01\x02\x03\x04trailing"s;
  auto [chunk, err] = img::ParsePNGChunk(raw);
  ASSERT_FALSE(err);
  EXPECT_EQ(chunk.TypeName(), "tEXt");
  EXPECT_EQ(chunk.Data(), "abc");
  EXPECT_EQ(chunk.Length(), 15u);
  // A wrong CRC is no parse error: the chunk is returned as read, and only IsValid tells.
  EXPECT_FALSE(chunk.IsValid());
  EXPECT_EQ(chunk.CRC(), "\x01\x02\x03\x04");
  EXPECT_EQ(chunk.Bytes(), raw.substr(0, 15));
}

TEST(ParsePNGChunk, LengthErrors) {
  const std::string cases[] = {
      "",
      "\0\0\0"s,
      "\0\0\0\x0dIHDR" + std::string(12, 'x'),  // 20 bytes, 25 needed
      "\xff\xff\xff\xffIDAT" + std::string(64, 'x'),
      "\xff\xff\xff\xf4IDAT" + std::string(64, 'x'),  // 12 + n wraps to 0 in 32 bits
      "\0\0\0\0IEN"s,
  };
  for (const auto& raw : cases) {
    auto [chunk, err] = img::ParsePNGChunk(raw);
    EXPECT_EQ(err.Message(), "LEN ERROR") << raw.size();
    // After an error the returned chunk is empty, not partly filled.
    EXPECT_EQ(chunk.TypeName(), "");
  }
}

TEST(PNGChunk, KnownCRCAndWireForm) {
  auto [chunk, err] = img::ParsePNGChunk("\0\0\0\0IEND\xae\x42\x60\x82"s);
  ASSERT_FALSE(err);
  EXPECT_TRUE(chunk.IsValid());
  EXPECT_EQ(chunk.Length(), 12u);
  EXPECT_EQ(chunk.String(), "<IEND {0} []>");
  EXPECT_EQ(Chunk("IEND", ""), "\0\0\0\0IEND\xae\x42\x60\x82"s);
}

TEST(PNGChunk, BuiltChunksReadBackValid) {
  const std::string wire = Chunk("gAMA", "\0\0\xb1\x8f"s);
  auto [chunk, err] = img::ParsePNGChunk(wire);
  ASSERT_FALSE(err);
  EXPECT_TRUE(chunk.IsValid());
  // The text form shows the data length and then each byte in decimal: b1 is 177 and 8f is 143.
  EXPECT_EQ(chunk.String(), "<gAMA {4} [0 0 177 143]>");
  EXPECT_EQ(chunk.Bytes(), wire);
}

TEST(PNGExistColorProfile, FindsProfileChunksBeforeTheFirstUnreadableOne) {
  const std::string ihdr = Chunk("IHDR", std::string(13, '\0'));
  const std::string iend = Chunk("IEND", "");
  struct Case {
    std::string Name;
    std::string Blob;
    bool Profile;
  };
  // The search steps over the first eight bytes without checking them and goes on past IEND, but
  // ends at a chunk that does not fit. The huge length plus 12 is exactly 2 to the power of 32, so
  // a 32-bit sum would become 0 and the search would not advance.
  const Case cases[] = {
      {"empty", "", false},
      {"signature only", kPNGSignature, false},
      {"fewer than twelve bytes after the signature", kPNGSignature + "\0\0\0\0sRGB"s, false},
      {"no profile", kPNGSignature + ihdr + Chunk("IDAT", "xx") + iend, false},
      {"gAMA", kPNGSignature + ihdr + Chunk("gAMA", "\0\0\xb1\x8f"s) + iend, true},
      {"sRGB", kPNGSignature + ihdr + Chunk("sRGB", "\0"s), true},
      {"iCCP after IEND", kPNGSignature + ihdr + iend + Chunk("iCCP", "p\0\0"s), true},
      {"letter case differs", kPNGSignature + ihdr + Chunk("SRGB", "\0"s) + Chunk("srgb", "\0"s), false},
      {"iCCP after a chunk running past the end", kPNGSignature + ihdr + "\0\0\x10\0tEXt"s + Chunk("iCCP", "p\0\0"s),
       false},
      {"huge length", kPNGSignature + "\xff\xff\xff\xf4IDAT"s + Chunk("sRGB", "\0"s), false},
      {"signature not examined", "garbage!" + Chunk("iCCP", ""), true},
  };
  for (const auto& c : cases) EXPECT_EQ(img::PNGExistColorProfile(c.Blob), c.Profile) << c.Name;
}

}  // namespace
