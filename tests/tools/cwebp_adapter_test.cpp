// The tool folder's cwebp and gif2webp on what is not a turned JPEG: metadata kept, and Debian's program
// answering for itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"
#include "tools/tool_fixtures.h"

namespace tools_test {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// ImageMagick embeds a known profile in a PNG or GIF, the adapter converts it with and without an
// option, and the ICCP chunk of the WebP must hold the same bytes. Each case gets a fresh folder,
// so no output of an earlier case can be read by mistake.
TEST(CwebpAdapter, KeepsTheICCProfileOfPNGAndGIFInputs) {
  struct Case {
    std::string Tool;
    std::string Input;
    std::vector<std::string> Options;
  };
  const Case cases[] = {
      {ZORV_CWEBP_ADAPTER, "in.png", {}},
      {ZORV_CWEBP_ADAPTER, "in.png", {"-lossless"}},
      {ZORV_GIF2WEBP_ADAPTER, "in.gif", {}},
      {ZORV_GIF2WEBP_ADAPTER, "in.gif", {"-lossy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input + (c.Options.empty() ? "" : " " + c.Options[0]));
    TempDir tmp;
    const std::string icc = MakeICCProfile(4000);
    WriteFile(tmp / "profile.icc", icc);
    const auto make = RunTool("/usr/bin/convert", {"-seed", "7", "-size", "64x48", "plasma:fractal", "-profile",
                                                   tmp / "profile.icc", tmp / c.Input});
    ASSERT_EQ(make.ExitCode, 0) << make.Err;
    std::vector<std::string> args = c.Options;
    // The options come first, because what follows the double dash is the input file.
    args.insert(args.end(), {"-o", tmp / "out.webp", "--", tmp / c.Input});

    const auto run = RunTool(c.Tool, args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const auto chunks = RiffChunks(ReadFile(tmp / "out.webp"));
    // A missing chunk is compared as an empty string, so it fails the expectation instead of
    // throwing from at().
    EXPECT_EQ(chunks.contains("ICCP") ? chunks.at("ICCP") : "", icc);
  }
}

TEST(CwebpAdapter, PassesOnWhatDebiansCwebpSaysAndExitsWith) {
  TempDir tmp;
  WriteFile(tmp / "not-an-image.png", "plain text");
  const std::vector<std::string> args = {"-o", tmp / "out.webp", "--", tmp / "not-an-image.png"};
  // The reference run gets "-metadata all" in front and otherwise the same arguments, paths
  // included, so messages that name a file can match exactly.
  std::vector<std::string> debianArgs = {"-metadata", "all"};
  debianArgs.insert(debianArgs.end(), args.begin(), args.end());
  const auto debian = RunTool("/usr/bin/cwebp", debianArgs);
  // The comparison is about passing on a failure, so the reference run has to fail first.
  ASSERT_NE(debian.ExitCode, 0);

  const auto run = RunTool(ZORV_CWEBP_ADAPTER, args);
  EXPECT_EQ(run.ExitCode, debian.ExitCode);
  EXPECT_EQ(run.Err, debian.Err);
  EXPECT_EQ(run.Out, debian.Out);
}

TEST(CwebpAdapter, RefusesATurnedJPEGItCannotDecode) {
  TempDir tmp;
  std::string photo = MakeQuadrantJPEG(MakePhotoMetadata(6).Markers);
  const std::size_t scan = photo.find("\xFF\xDA");
  // The marker goes halfway between the start of the scan and the end of the file: with the scan
  // at 600 of 1000 bytes, at 800. The headers, and with them the orientation, stay intact.
  photo.insert(scan + (photo.size() - scan) / 2, "\xFF\xD3");  // a stray marker in the image data
  WriteFile(tmp / "turned.jpg", photo);
  const auto run = RunTool(ZORV_CWEBP_ADAPTER, {"-o", tmp / "out.webp", "--", tmp / "turned.jpg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_NE(run.Err.find(tmp / "turned.jpg"), std::string::npos) << run.Err;
  EXPECT_TRUE(platform::NotExist(tmp / "out.webp"));
}

}  // namespace
}  // namespace tools_test
