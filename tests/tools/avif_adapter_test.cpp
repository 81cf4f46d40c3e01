// The tool folder's avifenc: what it makes of each kind of input, that its search encodes the very files
// avifenc writes, and what it refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "avif_adapter/avif_input.h"
#include "avif_adapter/avif_search.h"
#include "avif_adapter/encoder_settings.h"
#include "cwebp_adapter/png_with_metadata.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "tools/output_fixtures.h"
#include "tools/tool_fixtures.h"

namespace tools_test {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Makes `name` in tmp with ImageMagick from `args`, which end before the output name.
void Convert(const TempDir& tmp, std::vector<std::string> args, const std::string& name) {
  args.push_back(tmp / name);
  // ASSERT_EQ leaves only this helper, so after a failed conversion the calling test runs on,
  // already marked as failed.
  const auto run = RunTool("/usr/bin/convert", args);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
}

std::string MakeStillPNG() {
  auto [png, err] = tools::PNGWithMetadata({8, 8, 3, std::vector<uint8_t>(8 * 8 * 3, 50)}, 1, {});
  // The ASSERT macros need a function returning void, so this helper throws to stop the test.
  if (err) throw std::runtime_error(err.Message());
  return png;
}

// The PNG with a chunk of `type` and `data` after its header chunk.
std::string WithChunk(std::string png, const std::string& type, const std::string& data) {
  // A PNG chunk is a four-byte big-endian length, the type, the data and a CRC. The length counts
  // the data alone: 8 bytes of data give 0, 0, 0, 8.
  std::string chunk(4, '\0');
  for (int i = 0; i < 4; ++i) chunk[i] = static_cast<char>(data.size() >> (24 - 8 * i));
  const std::string body = type + data;
  // The CRC covers type and data but not the length, which is why the two are joined first. A
  // wrong CRC could get the file refused as damaged and hide the reason under test.
  const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
  chunk += body;
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>(crc >> (24 - 8 * i));
  // The signature takes 8 bytes and the header chunk 25: 4 of length, 4 of type, 13 of data and 4
  // of CRC.
  constexpr std::size_t kAfterHeader = 8 + 25;
  png.insert(kAfterHeader, chunk);
  return png;
}

// One input file by name, with the chroma format and the presence of alpha that its AVIF must
// show.
struct Input {
  const char* Name;
  avifPixelFormat Chroma;
  bool Alpha;
};

// Writes each kind of input in tmp: JPEGs with halved and full chroma and a grey one, a PNG with transparent
// pixels and its profile, a still GIF.
const Input kInputs[] = {
    {"halved.jpg", AVIF_PIXEL_FORMAT_YUV420, false}, {"full.jpg", AVIF_PIXEL_FORMAT_YUV444, false},
    {"grey.jpg", AVIF_PIXEL_FORMAT_YUV444, false},   {"transparent.png", AVIF_PIXEL_FORMAT_YUV444, true},
    {"drawing.gif", AVIF_PIXEL_FORMAT_YUV444, true},
};

// The names written here must match those in kInputs, since the test looks the files up by name.
// The profile has to be on disk before ImageMagick is asked to embed it.
void MakeInputs(const TempDir& tmp) {
  WriteFile(tmp / "halved.jpg", MakeQuadrantJPEG(MakePhotoMetadata(6).Markers, false, false, true));
  WriteFile(tmp / "full.jpg", MakeQuadrantJPEG({}));
  WriteFile(tmp / "grey.jpg", MakeQuadrantJPEG({}, true));
  WriteFile(tmp / "profile.icc", MakeICCProfile(3000));
  Convert(tmp, {"-size", "64x48", "gradient:red-none", "-profile", tmp / "profile.icc"}, "transparent.png");
  Convert(tmp, {"-size", "64x48", "xc:none", "-fill", "blue", "-draw", "circle 32,24 32,8"}, "drawing.gif");
}

// Each input is encoded twice: once by the program, whose file is checked for chroma and alpha,
// and once in this process through ReadAVIFInput and EncodeAVIF. The two results must agree byte
// for byte, so any setting that differs between the two routes shows up here.
TEST(AVIFAdapter, ItsSearchEncodesTheFilesAvifencWrites) {
  TempDir tmp;
  MakeInputs(tmp);
  for (const Input& input : kInputs) {
    SCOPED_TRACE(input.Name);
    const auto run = RunTool(ZORV_AVIF_ADAPTER, {"-o", tmp / "out.avif", "--", tmp / input.Name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    const std::string written = ReadFile(tmp / "out.avif");
    const AVIFFile avif = ReadAVIF(written);
    EXPECT_EQ(avif.Chroma, input.Chroma);
    EXPECT_EQ(avif.Alpha, input.Alpha);

    const std::string file = ReadFile(tmp / input.Name);
    auto [picture, err] = tools::ReadAVIFInput(file);
    ASSERT_FALSE(err) << err.Message();
    auto [encoded, encodeErr] = tools::EncodeAVIF(*picture.Image, picture.Settings);
    ASSERT_FALSE(encodeErr) << encodeErr.Message();
    // Comparing inside EXPECT_TRUE keeps a failure from printing two binary files; the sizes are
    // reported instead.
    EXPECT_TRUE(encoded == written) << encoded.size() << " bytes against avifenc's " << written.size();
  }
}

// A PNG's metadata as ImageMagick writes it (the cwebp adapter's own writer), a GIF's in its application
// extensions. A PNG's EXIF orientation is shown by no one, so the AVIF shows the PNG as stored.
TEST(AVIFAdapter, KeepsTheMetadataOfPNGAndGIFInputs) {
  TempDir tmp;
  tools::PictureMetadata metadata{MakeEXIF(6), "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>", MakeICCProfile(3000)};
  const tools::Pixels pixels{64, 48, 3, std::vector<uint8_t>(64 * 48 * 3, 200)};
  auto [png, err] = tools::PNGWithMetadata(pixels, 1, metadata);
  ASSERT_FALSE(err) << err.Message();
  WriteFile(tmp / "photo.png", png);
  WriteFile(tmp / "drawing.gif", MakeQuadrantGIF(metadata.XMP, metadata.ICC));
  // The expected EXIF is the input's with only the orientation changed from 6 to 1. The rest of
  // the block must come through untouched.
  std::string asStored = metadata.EXIF;
  asStored[kEXIFOrientationOffset] = 1;
  struct Case {
    const char* Name;
    std::string EXIF;
    Quadrants Shows;
  };
  // The PNG is one flat colour, so its quadrants cannot reveal a turn; the width check below does
  // that. The GIF is given only XMP and a profile, hence the empty EXIF.
  const Case cases[] = {{"photo.png", asStored, {{200, 200, 200}, {200, 200, 200}, {200, 200, 200}, {200, 200, 200}}},
                        {"drawing.gif", "", kStoredQuadrants}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto run = RunTool(ZORV_AVIF_ADAPTER, {"-o", tmp / "out.avif", "--", tmp / c.Name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const AVIFFile avif = ReadAVIF(ReadFile(tmp / "out.avif"));
    EXPECT_EQ(avif.EXIF, c.EXIF);
    EXPECT_EQ(avif.XMP, metadata.XMP);
    EXPECT_EQ(avif.ICC, metadata.ICC);
    const Decoded shown = DecodeAsServer(tmp / "out.avif");
    // Orientation 6 is a quarter turn, so a picture shown turned would be 48 wide instead of 64.
    EXPECT_EQ(shown.Width, 64);
    EXPECT_TRUE(Near(QuadrantsOf(shown), c.Shows, 40)) << ToText(QuadrantsOf(shown));
  }
}

// Every case must fail with its own exit status, name the cause on standard error and leave no
// output file. Status 1 goes with an input that is refused or cannot be read, status 2 with
// arguments that are not accepted.
TEST(AVIFAdapter, RefusesWhatIsNoStillPictureItReadsAndWritesNothing) {
  TempDir tmp;
  Convert(tmp, {"-size", "32x32", "xc:red", "xc:blue", "-loop", "0"}, "animated.gif");
  WriteFile(tmp / "text.png", "plain text");
  // An acTL chunk announces an animated PNG: here 2 frames and a play count of 0. The pixels are
  // still those of a single picture, so the chunk alone marks the file as animated. The length 8
  // is spelled out because the literal contains zero bytes, where a plain C string would end.
  WriteFile(tmp / "animated.png", WithChunk(MakeStillPNG(), "acTL", std::string("\0\0\0\2\0\0\0\0", 8)));
  Convert(tmp, {"-size", "32x32", "xc:cyan", "-colorspace", "CMYK"}, "cmyk.jpg");
  struct Case {
    std::vector<std::string> Args;
    int Status;
    std::string Says;
  };
  const Case cases[] = {
      {{"-o", tmp / "out.avif", "--", tmp / "animated.gif"}, 1, "animated"},
      {{"-o", tmp / "out.avif", "--", tmp / "animated.png"}, 1, "animated"},
      {{"-o", tmp / "out.avif", "--", tmp / "text.png"}, 1, tmp / "text.png"},
      {{"-o", tmp / "out.avif", "--", tmp / "cmyk.jpg"}, 1, "CMYK"},
      {{"-o", tmp / "out.avif", "--", tmp / "missing.png"}, 1, "missing.png"},
      {{tmp / "animated.gif", tmp / "out.avif"}, 2, "usage"},
      {{"-target", "96", "-o", tmp / "out.avif", "--", tmp / "animated.gif"}, 2, "-target"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const auto run = RunTool(ZORV_AVIF_ADAPTER, c.Args);
    EXPECT_EQ(run.ExitCode, c.Status);
    EXPECT_NE(run.Err.find(c.Says), std::string::npos) << run.Err;
    // All cases share one output path and none may create it, so a file left by one case would
    // make the later ones fail too.
    EXPECT_TRUE(platform::NotExist(tmp / "out.avif"));
  }
}

}  // namespace
}  // namespace tools_test
