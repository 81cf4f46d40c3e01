// Damaged and hostile files give a decoding error naming what is wrong, never a crash.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include "img/thumbnail.h"
#include "img/thumbnail_fixtures.h"
#include "support/test_support.h"
#include "base/format.h"

namespace {

using testing::HasSubstr;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;
using thumbnail_testing::Convert;

// Most significant byte first, as PNG stores its integers: 10 gives 00 00 00 0A.
std::string BigEndian32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// The length counts data alone, while the CRC covers type and data, so an empty chunk has length 0
// and still a CRC over its four type bytes.
std::string PNGChunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
  return BigEndian32(data.size()) + body + BigEndian32(crc);
}

std::string PNGHeader(uint32_t width, uint32_t height) {
  // The explicit length 5 keeps the zero bytes of the last literal. With the two sizes it makes
  // the 13 bytes of IHDR: 8 bits per sample, RGB, not interlaced.
  return "\x89PNG\r\n\x1a\n" +
         PNGChunk("IHDR", BigEndian32(width) + BigEndian32(height) + std::string("\x08\x02\x00\x00\x00", 5));
}

// A GIF header with a logical screen of width x height and a two-colour table.
std::string GIFHeader(int width, int height) {
  std::string gif = "GIF89a";
  // GIF stores sizes low byte first: 300 gives 2C 01. The flag 0x80 announces a global colour
  // table, and its zero low bits mean two entries.
  gif += {static_cast<char>(width),
          static_cast<char>(width >> 8),
          static_cast<char>(height),
          static_cast<char>(height >> 8),
          '\x80',
          0,
          0};
  // Two entries of three bytes, black and white; the length is given because the literal starts
  // with a zero byte.
  return gif + std::string("\x00\x00\x00\xff\xff\xff", 6);
}

std::string ErrorOf(const std::string& path) {
  auto [image, error] = img::MakeThumbnail(path);
  // A failure must also come without pixels, which each test that calls this checks along the way.
  EXPECT_TRUE(image.Pixels.empty());
  return error.Message();
}

TEST(ThumbnailDamagedTest, MissingFileGivesTheFileSystemError) {
  TempDir dir;
  EXPECT_EQ(ErrorOf(dir / "none.png"), "open " + dir / "none.png" + ": No such file or directory");
}

TEST(ThumbnailDamagedTest, HostileHeadersAreRefused) {
  struct Case {
    const char* Name;
    std::string Content;
    const char* Error;
  };
  const Case cases[] = {
      {"empty", "", "not a PNG, JPEG or GIF image"},
      {"text", "just some words", "not a PNG, JPEG or GIF image"},
      {"bitmap", "BM\x36\x00\x00\x00\x00\x00", "not a PNG, JPEG or GIF image"},
      {"huge png", PNGHeader(30000, 20000) + PNGChunk("IDAT", ""),
       "image too large: 30000x20000 pixels, the limit is 500"},
      {"empty png", PNGHeader(0, 10), "png: "},
      {"png without data", PNGHeader(10, 10) + PNGChunk("IEND", ""), "png: "},
      {"huge gif", GIFHeader(65535, 65535), "image too large: 65535x65535 pixels"},
      {"gif without image", GIFHeader(10, 10) + ";", "gif: no image"},
      {"gif with a broken extension", GIFHeader(10, 10) + "\x21\xf9\x04\x01", "gif: "},
      {"gif frame without data", GIFHeader(10, 10) + ",\0\0\0\0\x0a\0\x0a\0\0" + std::string(1, 2), "gif: "},
      {"jpeg with garbage", "\xff\xd8\xff\xe0garbage", "jpeg: "},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The name ends in .png for GIF and JPEG content too, so the expected prefixes show that the
    // bytes choose the decoder.
    WriteFile(dir / "image.png", c.Content);
    EXPECT_THAT(ErrorOf(dir / "image.png"), HasSubstr(c.Error));
  }
}

TEST(ThumbnailDamagedTest, TruncatedAndCorruptedFilesGiveDecodingErrors) {
  struct Case {
    const char* Name;
    const char* Options;
    const char* Format;
    // The share of the file that is kept; 100 leaves it whole.
    size_t CutAtPercent;
    long FlipAt;  // negative: nothing flipped
    const char* Error;
  };
  const Case cases[] = {
      {"truncated png", "", "png", 50, -1, "png: unexpected end of file"},
      {"truncated interlaced png", "-interlace PNG", "png", 70, -1, "png: unexpected end of file"},
      {"png with a damaged image chunk", "", "png", 100, 5000, "png: IDAT: CRC error"},
      {"truncated jpeg", "", "jpg", 50, -1, "jpeg: Premature end of JPEG file"},
      {"truncated progressive jpeg", "-interlace JPEG", "jpg", 50, -1, "jpeg: Premature end"},
      {"truncated gif", "", "gif", 50, -1, "gif: "},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string source = dir / "source";
    // The fixed seed makes the plasma picture repeatable. The source has no extension, so the
    // format prefix tells convert what to write.
    ASSERT_TRUE(Convert(base::Format("-seed 1 -size 300x200 plasma:fractal %s %s:%s", c.Options, c.Format, source)));
    std::string bytes = ReadFile(source);
    bytes.resize(bytes.size() * c.CutAtPercent / 100);
    if (c.FlipAt >= 0) {
      // XOR with 0x55 flips four bits, so the byte surely changes and the chunk's stored CRC no
      // longer fits. The offset must lie inside the file.
      bytes[c.FlipAt] ^= 0x55;
    }
    WriteFile(dir / "damaged", bytes);
    EXPECT_THAT(ErrorOf(dir / "damaged"), HasSubstr(c.Error));
  }
}

// A few bytes must not make the decoder hold gigabytes: a progressive JPEG keeps every coefficient.
TEST(ThumbnailDamagedTest, ProgressiveJPEGDeclaringAHugeSizeIsRefused) {
  TempDir dir;
  const std::string source = dir / "small.jpg";
  ASSERT_TRUE(Convert("-size 64x64 xc:orange -interlace JPEG -sampling-factor 1x1 " + source));
  std::string bytes = ReadFile(source);
  // FF C2 is the SOF2 marker, which opens a progressive frame header.
  const size_t frame = bytes.find("\xff\xc2");
  ASSERT_NE(frame, std::string::npos);
  // Height and width follow the marker (2 bytes), the length (2) and the precision (1), hence
  // offset 5; 0x4E20 is 20000.
  bytes.replace(frame + 5, 4, "\x4e\x20\x4e\x20");  // 20000 x 20000
  WriteFile(dir / "huge.jpg", bytes);
  // With 1x1 sampling all three components keep full size: 20000 x 20000 x 3 coefficients of 2
  // bytes come to 2.4 GB.
  EXPECT_EQ(ErrorOf(dir / "huge.jpg"), "jpeg: image needs more than 1024 MB to decode");
}

}  // namespace
