// A phone photo through the tool folder's JPEG, WebP and AVIF encoders: every piece of metadata is kept, and
// the WebP and the AVIF show upright, since browsers ignore the EXIF orientation in either.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/output_fixtures.h"
#include "tools/tool_fixtures.h"

namespace tools_test {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// One row per EXIF orientation. The input always stores the same 64x48 quadrants, so Width and
// Height swap to 48x64 for orientations 5 to 8, which include a quarter turn.
struct Turn {
  int Orientation;
  int Width, Height;  // upright
  Quadrants Upright;  // kStoredQuadrants as they show
};

// The colours run top left, top right, bottom left, bottom right. Orientation 6 asks for a quarter
// turn clockwise: the stored bottom left (blue) moves to the top left, the stored top left (red)
// to the top right, yellow to the bottom left and green to the bottom right.
const Turn kTurns[] = {
    {1, 64, 48, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}},
    {2, 64, 48, {{0, 255, 0}, {255, 0, 0}, {255, 255, 0}, {0, 0, 255}}},
    {3, 64, 48, {{255, 255, 0}, {0, 0, 255}, {0, 255, 0}, {255, 0, 0}}},
    {4, 64, 48, {{0, 0, 255}, {255, 255, 0}, {255, 0, 0}, {0, 255, 0}}},
    {5, 48, 64, {{255, 0, 0}, {0, 0, 255}, {0, 255, 0}, {255, 255, 0}}},
    {6, 48, 64, {{0, 0, 255}, {255, 0, 0}, {255, 255, 0}, {0, 255, 0}}},
    {7, 48, 64, {{255, 255, 0}, {0, 255, 0}, {0, 0, 255}, {255, 0, 0}}},
    {8, 48, 64, {{0, 255, 0}, {255, 255, 0}, {255, 0, 0}, {0, 0, 255}}},
};

TEST(MetadataKept, CjpegModCopiesEveryMarkerInOrderWithOneJfifHeader) {
  for (const Turn& turn : kTurns) {
    SCOPED_TRACE("orientation " + std::to_string(turn.Orientation));
    TempDir tmp;
    const PhotoMetadata photo = MakePhotoMetadata(turn.Orientation);
    const std::string input = MakeQuadrantJPEG(photo.Markers);
    WriteFile(tmp / "photo.jpg", input);

    // The fixed settings, and a search for a target look.
    for (const std::vector<std::string>& search : {std::vector<std::string>{}, {"-target", "70"}}) {
      // The search options go first and the fixed ones after them, with the input path last, so
      // both rounds differ only in the target.
      std::vector<std::string> args = search;
      args.insert(args.end(),
                  {"-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3", tmp / "photo.jpg"});
      const auto run = RunTool(ZORV_CJPEG_MOD, args);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(run.Err, "");
      const std::vector<Marker> markers = MetadataMarkers(run.Out);
      // Stops here on an empty list, because markers[0] and begin() + 1 below need at least one
      // element.
      ASSERT_FALSE(markers.empty());
      EXPECT_EQ(markers[0].Code, 0xE0);
      // The length is spelled out because the identifier ends in a zero byte, which a string built
      // from the bare literal would drop.
      EXPECT_EQ(markers[0].Data.substr(0, 5), std::string("JFIF\0", 5));
      // Comparing whole vectors checks count, order and content together: a dropped, reordered or
      // altered marker fails, and so does a second JFIF header after the first.
      EXPECT_EQ(std::vector<Marker>(markers.begin() + 1, markers.end()), photo.Markers);
      // The pixels stay as stored; a JPEG viewer turns them.
      const Decoded image = DecodeJPEG(run.Out);
      // Expected for the quarter-turn orientations too, where applying the turn to the pixels
      // would give 48x64.
      EXPECT_EQ(image.Width, 64);
      EXPECT_EQ(image.Height, 48);
    }
  }
}

TEST(MetadataKept, CwebpKeepsEXIFICCXMPAndTurnsThePixelsUpright) {
  for (const Turn& turn : kTurns) {
    for (const bool lossless : {false, true}) {
      SCOPED_TRACE("orientation " + std::to_string(turn.Orientation) + (lossless ? ", lossless" : ", lossy"));
      TempDir tmp;
      const PhotoMetadata photo = MakePhotoMetadata(turn.Orientation);
      WriteFile(tmp / "photo.jpg", MakeQuadrantJPEG(photo.Markers));
      std::vector<std::string> args = {"-o", tmp / "photo.webp", "--", tmp / "photo.jpg"};
      // Inserted at the front because an option placed after "--" would be read as a file name.
      if (lossless) args.insert(args.begin(), "-lossless");

      const auto run = RunTool(ZORV_CWEBP_ADAPTER, args);
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_NE(run.Err.find("bytes"), std::string::npos) << run.Err;
      const std::string webp = ReadFile(tmp / "photo.webp");
      const auto chunks = RiffChunks(webp);
      // The expected EXIF differs from the photo's in one byte. Since the pixels are already
      // turned, the orientation has to read 1, or a viewer that does honour it would turn the
      // picture a second time.
      std::string uprightEXIF = photo.EXIF;
      uprightEXIF[kEXIFOrientationOffset] = 1;
      EXPECT_TRUE(chunks.contains("VP8X"));
      // A missing chunk is compared as an empty string, so at() cannot throw and the remaining
      // chunks are still checked. The XMP chunk's name carries a trailing space because RIFF names
      // are four bytes long.
      EXPECT_EQ(chunks.contains("ICCP") ? chunks.at("ICCP") : "", photo.ICC);
      EXPECT_EQ(chunks.contains("EXIF") ? chunks.at("EXIF") : "", uprightEXIF);
      EXPECT_EQ(chunks.contains("XMP ") ? chunks.at("XMP ") : "", photo.XMP);
      const Decoded image = DecodeWebp(webp);
      EXPECT_EQ(image.Width, turn.Width);
      EXPECT_EQ(image.Height, turn.Height);
      EXPECT_TRUE(Near(QuadrantsOf(image), turn.Upright, 40)) << ToText(QuadrantsOf(image));
    }
  }
}

// The AVIF keeps the pixels as stored and the EXIF as it was, and carries the turn as irot and imir, which
// browsers and the server's decoder apply.
TEST(MetadataKept, AvifencKeepsEXIFICCXMPAndShowsUprightThroughIrotAndImir) {
  for (const Turn& turn : kTurns) {
    SCOPED_TRACE("orientation " + std::to_string(turn.Orientation));
    TempDir tmp;
    const PhotoMetadata photo = MakePhotoMetadata(turn.Orientation);
    WriteFile(tmp / "photo.jpg", MakeQuadrantJPEG(photo.Markers));

    const auto run = RunTool(ZORV_AVIF_ADAPTER, {"-o", tmp / "photo.avif", "--", tmp / "photo.jpg"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const AVIFFile avif = ReadAVIF(ReadFile(tmp / "photo.avif"));
    // Unlike the WebP, the orientation byte is expected unchanged here, as the pixels are not
    // turned.
    EXPECT_EQ(avif.EXIF, photo.EXIF);
    EXPECT_EQ(avif.ICC, photo.ICC);
    EXPECT_EQ(avif.XMP, photo.XMP);
    // This is the stored width, 64 for each orientation. The decoded width below is 48 for
    // orientations 5 to 8, so the two checks together show that the turn is carried beside the
    // pixels and not baked into them.
    EXPECT_EQ(avif.Width, 64);
    // Decoding applies the transforms, so a wrong angle or mirror axis shows up as swapped
    // quadrants even where the size is right, as with orientations 2 to 4.
    const Decoded image = DecodeAsServer(tmp / "photo.avif");
    EXPECT_EQ(image.Width, turn.Width);
    EXPECT_EQ(image.Height, turn.Height);
    EXPECT_TRUE(Near(QuadrantsOf(image), turn.Upright, 40)) << ToText(QuadrantsOf(image));
  }
}

}  // namespace
}  // namespace tools_test
