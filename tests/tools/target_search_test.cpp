// The -target searches of the tool folder's cwebp and avifenc, run as the server runs them, and the cwebp
// search's encodes beside the files Debian's cwebp writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cwebp_adapter/png_with_metadata.h"
#include "cwebp_adapter/webp_encoder.h"
#include "cwebp_adapter/webp_search.h"
#include "platform/files.h"
#include "support/test_support.h"
#include "tools/output_fixtures.h"
#include "tools/tool_fixtures.h"

namespace tools_test {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// A photograph-like picture: a blurred fractal of muted colours, 128x96, as a PNG and as a JPEG of quality
// 95; and the same as a JPEG of quality 40, which nothing smaller can make look like itself at 95.
void MakePhotos(const TempDir& tmp) {
  for (const auto& [name, quality] : {std::pair{"photo.png", "100"}, {"photo.jpg", "95"}, {"rough.jpg", "40"}}) {
    const auto run = RunTool("/usr/bin/convert", {"-size", "128x96", "-seed", "11", "plasma:fractal", "-blur", "0x1",
                                                  "-modulate", "100,50", "-quality", quality, tmp / name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
  }
}

TEST(TargetSearch, WritesAnEncodeThatReachesTheTargetOrNothingWithTheReason) {
  TempDir tmp;
  MakePhotos(tmp);
  struct Case {
    const char* Tool;
    const char* Input;
    int Target;
  };
  const Case cases[] = {
      {ZORV_CWEBP_ADAPTER, "photo.png", 80}, {ZORV_CWEBP_ADAPTER, "photo.jpg", 70},
      {ZORV_CWEBP_ADAPTER, "rough.jpg", 95}, {ZORV_AVIF_ADAPTER, "photo.png", 85},
      {ZORV_AVIF_ADAPTER, "photo.jpg", 60},  {ZORV_AVIF_ADAPTER, "rough.jpg", 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Tool) + " " + c.Input + " " + std::to_string(c.Target));
    const std::string output = tmp / "out";
    const auto run = RunTool(c.Tool, {"-target", std::to_string(c.Target), "-o", output, "--", tmp / c.Input});
    if (c.Target == 95) {
      EXPECT_EQ(run.ExitCode, 3);
      EXPECT_EQ(run.Err, "cannot reach score 95 smaller\n");
      EXPECT_TRUE(platform::NotExist(output));
      continue;
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_GE(ServerScore(tmp / c.Input, output), c.Target);
    EXPECT_LT(ReadFile(output).size(), ReadFile(tmp / c.Input).size());
    ASSERT_FALSE(platform::RemoveFile(output));
  }
}

TEST(TargetSearch, RefusesTargetsOutsideFiftyToNinetyFiveAndOtherOptions) {
  TempDir tmp;
  MakePhotos(tmp);
  for (const char* tool : {ZORV_CWEBP_ADAPTER, ZORV_AVIF_ADAPTER}) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{"-target", "49"},
                                                    {"-target", "96"},
                                                    {"-target", "8O"},
                                                    {"-target", "80", "-q", "50"}}) {
      SCOPED_TRACE(std::string(tool) + " " + options[1] + (options.size() > 2 ? " " + options[2] : ""));
      std::vector<std::string> args = options;
      args.insert(args.end(), {"-o", tmp / "out", "--", tmp / "photo.png"});
      const auto run = RunTool(tool, args);
      EXPECT_EQ(run.ExitCode, 2);
      EXPECT_NE(run.Err.find("-target"), std::string::npos) << run.Err;
      EXPECT_TRUE(platform::NotExist(tmp / "out"));
    }
  }
}

// At cwebp's own default quality, the search's encoder makes the file that the tool folder's cwebp writes
// from the same input: the same pixels (cwebp's PNG reading kept: 16-bit samples cut, gamma corrected, alpha; a
// turned JPEG made upright) and the same metadata chunks.
TEST(TargetSearch, CwebpsSearchEncodesTheFilesCwebpWrites) {
  TempDir tmp;
  const PhotoMetadata photo = MakePhotoMetadata(6);
  WriteFile(tmp / "turned.jpg", MakeQuadrantJPEG(photo.Markers, false, false, true));
  WriteFile(tmp / "upright.jpg", MakeQuadrantJPEG(MakePhotoMetadata(1).Markers));
  const auto gamma = RunTool("/usr/bin/convert", {"-size", "64x48", "-seed", "5", "plasma:fractal", "-depth", "16",
                                                  "-set", "gamma", "0.6", tmp / "gamma16.png"});
  ASSERT_EQ(gamma.ExitCode, 0) << gamma.Err;
  const auto alpha = RunTool("/usr/bin/convert", {"-size", "64x48", "gradient:red-none", tmp / "alpha.png"});
  ASSERT_EQ(alpha.ExitCode, 0) << alpha.Err;
  const tools::Pixels grey{64, 48, 3, std::vector<uint8_t>(64 * 48 * 3, 90)};
  auto [png, err] = tools::PNGWithMetadata(grey, 1, {photo.EXIF, photo.XMP, photo.ICC});
  ASSERT_FALSE(err) << err.Message();
  WriteFile(tmp / "metadata.png", png);
  for (const char* name : {"turned.jpg", "upright.jpg", "gamma16.png", "metadata.png", "alpha.png"}) {
    SCOPED_TRACE(name);
    const auto run = RunTool(ZORV_CWEBP_ADAPTER, {"-o", tmp / "out.webp", "--", tmp / name});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    auto [input, readErr] = tools::ReadCwebpInput(ReadFile(tmp / name));
    ASSERT_FALSE(readErr) << readErr.Message();
    auto [encoded, encodeErr] = tools::WebPEncoder(input.Picture, input.Metadata).Encode(75);
    ASSERT_FALSE(encodeErr) << encodeErr.Message();
    const std::string written = ReadFile(tmp / "out.webp");
    EXPECT_TRUE(encoded == written) << encoded.size() << " bytes against cwebp's " << written.size();
  }
}

}  // namespace
}  // namespace tools_test
