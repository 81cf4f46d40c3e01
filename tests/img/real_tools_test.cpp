#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "img/compress.h"
#include "img/format.h"
#include "platform/child_process.h"
#include "support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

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
      make.insert(make.begin(), "convert");
      RunCommand(make, work);
    }
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(work);
  }
  void TearDown() override { std::filesystem::current_path(oldCwd_); }

  TempDir tmp_;
  const img::Tools tools_{tmp_ / "bin"};

 private:
  std::filesystem::path oldCwd_;
};

TEST_F(RealTools, EveryCompressorSucceedsOnRealImages) {
  struct Case {
    std::string Name;
    std::function<img::ToolResult()> Run;
    std::string Output;
    std::string Magic;  // of the output file
  };
  const Case cases[] = {
      {"png in place", [this] { return img::CompressPNG(tools_, "gradient.png", "gradient.png"); }, "gradient.png",
       "\x89PNG"},
      {"png in place, quality floor missed", [this] { return img::CompressPNG(tools_, "noise.png", "noise.png"); },
       "noise.png", "\x89PNG"},
      {"png elsewhere", [this] { return img::CompressPNG(tools_, "gradient.png", "out/gradient.png"); },
       "out/gradient.png", "\x89PNG"},
      {"jpeg", [this] { return img::Cjpeg(tools_, "photo.jpg", "photo-small.jpg"); }, "photo-small.jpg", "\xFF\xD8"},
      {"gif", [this] { return img::Gifsicle(tools_, "anim.gif", "anim-small.gif"); }, "anim-small.gif", "GIF8"},
      {"webp from png", [this] { return img::CompressWebp(tools_, "gradient.png", "a.webp", false); }, "a.webp",
       "RIFF"},
      {"lossless webp from jpeg", [this] { return img::CompressWebp(tools_, "photo.jpg", "b.webp", true); }, "b.webp",
       "RIFF"},
      {"webp from gif", [this] { return img::CompressWebp(tools_, "anim.gif", "c.webp", false); }, "c.webp", "RIFF"},
      {"lossless webp from gif", [this] { return img::CompressWebp(tools_, "anim.gif", "d.webp", true); }, "d.webp",
       "RIFF"},
  };
  std::filesystem::create_directories("out");
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto [output, err] = c.Run();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(err) << c.Name << ": " << err.Message() << "\n" << log;
    EXPECT_EQ(ReadFile(c.Output).substr(0, c.Magic.size()), c.Magic) << c.Name;
  }
}

TEST_F(RealTools, JPEGEncoderOutputDecodes) {
  auto [jpeg, err] = img::Cjpeg(tools_, "photo.jpg", "small.jpg");
  ASSERT_FALSE(err) << err.Message();
  EXPECT_LT(jpeg.size(), ReadFile("photo.jpg").size());
  RunCommand({"djpeg", "-outfile", "/dev/null", "small.jpg"}, ".");
}

}  // namespace
