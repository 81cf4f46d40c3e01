/*
 * Runs the img compressors with real tools on images that ImageMagick makes, then reads the
 * results back. The fixture builds the tool folder and the images anew for each test and moves the
 * process into the image folder. One test runs a table of compressor calls and checks the format
 * of each output; the other has djpeg decode what Cjpeg wrote.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "img/compress.h"
#include "img/image_shape.h"
#include "platform/child_process.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// env looks args[0] up in PATH, so args must not be empty. The function returns void because
// ASSERT needs that; a failed ASSERT leaves only this function, and the caller goes on with its
// next line.
void RunCommand(const std::vector<std::string>& args, const std::string& workDir) {
  platform::ChildOptions options;
  options.WorkDir = workDir;
  const platform::ProcessRun run = platform::RunProcess("/usr/bin/env", args, options);
  ASSERT_FALSE(run.StartError) << run.StartError.Message();
  ASSERT_EQ(run.ExitText, "") << args[0] << ": " << run.Err;
}

// The tool folder as the project builds it, and small real images made by ImageMagick, in a working
// folder that the test enters so that relative image paths are used.
class RealTools : public ::testing::Test {
 protected:
  void SetUp() override {
    RunCommand({std::string(ZORV_SOURCE_DIR) + "/tools/build-toolfolder.sh", tmp_ / "bin"}, tmp_.Path());
    const std::string work = tmp_ / "work";
    std::filesystem::create_directories(work);
    for (std::vector<std::string> make : {
             std::vector<std::string>{"-size", "96x64", "gradient:red-blue", "gradient.png"},
             {"-size", "96x64", "xc:", "+noise", "Random", "-define", "png:exclude-chunks=gAMA,cHRM,sRGB", "noise.png"},
             {"-size", "96x64", "plasma:fractal", "-quality", "95", "photo.jpg"},
             {"-size", "96x64", "gradient:green-yellow", "anim.gif"},
         }) {
      // The list holds only arguments; make is a copy, so the program name can go in front.
      make.insert(make.begin(), "convert");
      RunCommand(make, work);
    }
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(work);
  }
  // The working folder belongs to the whole process, so it must be put back before tmp_ is
  // destroyed and later tests run.
  void TearDown() override { std::filesystem::current_path(oldCwd_); }

  // Must be declared before tools_, whose initialiser uses it: members are initialised in order of
  // declaration.
  TempDir tmp_;
  const img::Tools tools_{tmp_ / "bin"};

 private:
  std::filesystem::path oldCwd_;
};

TEST_F(RealTools, EveryCompressorSucceedsOnRealImages) {
  struct Case {
    std::string Name;
    // Held as a callable so that the compressor runs inside the stdout capture below.
    std::function<img::ToolResult()> Run;
    std::string Output;
    std::string Format;  // of the output file
  };
  // Order matters: the in-place cases rewrite gradient.png and noise.png, which later cases read.
  const Case cases[] = {
      {"png in place", [this] { return img::CompressPNG(tools_, "gradient.png", "gradient.png"); }, "gradient.png",
       "png"},
      {"png in place, quality floor missed", [this] { return img::CompressPNG(tools_, "noise.png", "noise.png"); },
       "noise.png", "png"},
      {"png elsewhere", [this] { return img::CompressPNG(tools_, "gradient.png", "out/gradient.png"); },
       "out/gradient.png", "png"},
      {"png to a target", [this] { return img::CompressPNG(tools_, "gradient.png", "out/t.png", {}, 80); }, "out/t.png",
       "png"},
      {"png elsewhere to a target, quality floor missed",
       [this] { return img::CompressPNG(tools_, "noise.png", "out/noise.png", {}, 90); }, "out/noise.png", "png"},
      {"jpeg", [this] { return img::Cjpeg(tools_, "photo.jpg", "photo-small.jpg"); }, "photo-small.jpg", "jpg"},
      {"gif", [this] { return img::Gifsicle(tools_, "anim.gif", "anim-small.gif"); }, "anim-small.gif", "gif"},
      {"webp from png", [this] { return img::CompressWebp(tools_, "gradient.png", "a.webp", false); }, "a.webp",
       "webp"},
      {"lossless webp from jpeg", [this] { return img::CompressWebp(tools_, "photo.jpg", "b.webp", true); }, "b.webp",
       "webp"},
      {"webp from gif", [this] { return img::CompressWebp(tools_, "anim.gif", "c.webp", false); }, "c.webp", "webp"},
      {"lossless webp from gif", [this] { return img::CompressWebp(tools_, "anim.gif", "d.webp", true); }, "d.webp",
       "webp"},
      {"webp to a target", [this] { return img::CompressWebp(tools_, "gradient.png", "e.webp", false, {}, 70); },
       "e.webp", "webp"},
      {"avif from jpeg", [this] { return img::CompressAVIF(tools_, "photo.jpg", "a.avif"); }, "a.avif", "avif"},
      {"avif from png", [this] { return img::CompressAVIF(tools_, "gradient.png", "b.avif"); }, "b.avif", "avif"},
      {"avif from gif", [this] { return img::CompressAVIF(tools_, "anim.gif", "c.avif"); }, "c.avif", "avif"},
      {"avif to a target", [this] { return img::CompressAVIF(tools_, "photo.jpg", "d.avif", {}, 50); }, "d.avif",
       "avif"},
  };
  std::filesystem::create_directories("out");
  for (const auto& c : cases) {
    // What a case prints is held back and shown only if it fails. gtest allows one stdout capture
    // at a time, so this one ends before the next case.
    testing::internal::CaptureStdout();
    auto [output, err] = c.Run();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(err) << c.Name << ": " << err.Message() << "\n" << log;
    // Success alone is not enough: the file at Output must be readable and of the expected format.
    auto [shape, shapeErr] = img::ReadImageShape(c.Output);
    EXPECT_FALSE(shapeErr) << c.Name << ": " << shapeErr.Message();
    EXPECT_EQ(shape.Format, c.Format) << c.Name;
  }
}

TEST_F(RealTools, JPEGEncoderOutputDecodes) {
  auto [jpeg, err] = img::Cjpeg(tools_, "photo.jpg", "small.jpg");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_LT(jpeg.size(), ReadFile("photo.jpg").size());
  // The decoded pixels are discarded; only the exit counts. The "." is the image folder that SetUp
  // entered.
  RunCommand({"djpeg", "-outfile", "/dev/null", "small.jpg"}, ".");
}

}  // namespace
