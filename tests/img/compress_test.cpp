/*
 * Checks how the image compressors drive their command-line tools, without running the real ones.
 * The fixture puts fake tools in a folder of their own and small images in a scratch folder; a
 * test gives a fake a shell body that plays a success, a warning or a failure, then calls the
 * function under test. It judges by the returned output and error, by the files left behind and by
 * the command lines the fakes recorded. The record grows from call to call, so tests that loop
 * clear it before they compare.
 */
#include "img/compress.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/fake_tools.h"
#include "img/png_chunk.h"
#include "png_fixture.h"

namespace {

using img_testing::Chunk;
using img_testing::kPNGSignature;

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::FakeTools;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// The header fields are all zero because no real tool decodes these files. What tells the two
// apart is the gAMA chunk, which makes CompressPNG pick advdef instead of advpng.
const std::string kPlainPNG = kPNGSignature + Chunk("IHDR", std::string(13, '\0')) + Chunk("IEND", "");
const std::string kGammaPNG =
    kPNGSignature + Chunk("IHDR", std::string(13, '\0')) + Chunk("gAMA", std::string("\0\0\xb1\x8f", 4));

// Fake tools plus a scratch folder that is the working folder during the test, so relative image
// paths can be checked against what reaches the tools.
class Compressors : public ::testing::Test {
 protected:
  // The contents are little more than the leading bytes that tell the formats apart. gif.png holds
  // a GIF under a PNG name, to show that the bytes decide and not the extension.
  void SetUp() override {
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(work_.Path());
    WriteFile(work_ / "in.png", kPlainPNG);
    WriteFile(work_ / "gamma.png", kGammaPNG);
    WriteFile(work_ / "in.jpg", "\xFF\xD8\xFF\xE0jpeg");
    WriteFile(work_ / "in.gif", "GIF89a");
    WriteFile(work_ / "gif.png", "GIF89a");
    WriteFile(work_ / "in.bmp", "BM\x01\x02");
    WriteFile(work_ / "-dash.jpg", "\xFF\xD8\xFF\xE0jpeg");
    // Every fake starts with an empty body; a test that needs another behaviour replaces that one
    // tool with Add.
    tools_.AddAll("");
  }
  // The working folder belongs to the whole process, so it is put back before work_ is destroyed
  // and before the next test starts.
  void TearDown() override { std::filesystem::current_path(oldCwd_); }

  img::Tools Tools() const { return {tools_.Dir()}; }

  TempDir work_;
  FakeTools tools_;

 private:
  std::filesystem::path oldCwd_;
};

TEST_F(Compressors, CommandLinesUseAbsolutePaths) {
  const std::string w = work_.Path();
  // Run is a closure so that the call happens inside the loop, after the record was cleared. Calls
  // lists the expected command lines in the order the tools must run.
  struct Case {
    std::function<img::ToolResult()> Run;
    std::vector<std::string> Calls;
  };
  // CompressPNG runs its second tool on the output of the first, not on the input. Cjpeg's output
  // path is missing from its command line because the picture comes back on standard output. The
  // lossless flag works in opposite ways: gif2webp gets -lossy when it is false, cwebp gets
  // -lossless when it is true. A path that is already absolute, as /abs/o.webp, is passed on
  // unchanged.
  const Case cases[] = {
      {[this] { return img::Pngquant(Tools(), "in.png", "out/o.png"); },
       {"pngquant-mod " + w + "/in.png --output=" + w + "/out/o.png --quality=10-98 -f"}},
      {[this] { return img::Advpng(Tools(), "in.png"); }, {"advpng -z -3 " + w + "/in.png"}},
      {[this] { return img::Advdef(Tools(), "./in.png"); }, {"advdef -z -3 " + w + "/in.png"}},
      {[this] { return img::CompressPNG(Tools(), "in.png", "o.png"); },
       {"pngquant-mod " + w + "/in.png --output=" + w + "/o.png --quality=10-98 -f", "advpng -z -3 " + w + "/o.png"}},
      {[this] { return img::CompressPNG(Tools(), "gamma.png", "o.png"); },
       {"pngquant-mod " + w + "/gamma.png --output=" + w + "/o.png --quality=10-98 -f",
        "advdef -z -3 " + w + "/o.png"}},
      {[this] { return img::Cjpeg(Tools(), "in.jpg", "o.jpg"); },
       {"cjpeg-mod -optimize -quality 67 -sample 1x1 -quant-table 3 " + w + "/in.jpg"}},
      {[this] { return img::Gifsicle(Tools(), "in.gif", "o.gif"); },
       {"gifsicle -O5 --lossy=30 -o " + w + "/o.gif " + w + "/in.gif"}},
      {[this] { return img::CompressWebp(Tools(), "in.gif", "o.webp", false); },
       {"gif2webp -lossy -o " + w + "/o.webp -- " + w + "/in.gif"}},
      {[this] { return img::CompressWebp(Tools(), "gif.png", "o.webp", true); },
       {"gif2webp -o " + w + "/o.webp -- " + w + "/gif.png"}},
      {[this] { return img::CompressWebp(Tools(), "in.png", "o.webp", false); },
       {"cwebp -o " + w + "/o.webp -- " + w + "/in.png"}},
      {[this] { return img::CompressWebp(Tools(), "-dash.jpg", "/abs/o.webp", true); },
       {"cwebp -lossless -o /abs/o.webp -- " + w + "/-dash.jpg"}},
      {[this] {
         // A range given by the caller takes the place of the default 10-98.
         return img::Pngquant(Tools(), "in.png", "o.png", {}, img::QualityRange{60, 95});
       },
       {"pngquant-mod " + w + "/in.png --output=" + w + "/o.png --quality=60-95 -f"}},
      {[this] { return img::CompressPNG(Tools(), "in.png", "o.png", {}, 90); },
       {"pngquant-mod " + w + "/in.png --output=" + w + "/o.png --quality=99-100 -f", "advpng -z -3 " + w + "/o.png"}},
      {[this] { return img::CompressWebp(Tools(), "in.png", "o.webp", false, {}, 80); },
       {"cwebp -target 80 -o " + w + "/o.webp -- " + w + "/in.png"}},
      {[this] { return img::CompressAVIF(Tools(), "in.jpg", "o.avif"); },
       {"avifenc -o " + w + "/o.avif -- " + w + "/in.jpg"}},
      {[this] { return img::CompressAVIF(Tools(), "in.gif", "o.avif", {}, 85); },
       {"avifenc -target 85 -o " + w + "/o.avif -- " + w + "/in.gif"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    tools_.ClearCalls();
    auto [output, err] = cases[i].Run();
    EXPECT_FALSE(err) << i << ": " << err.Message();
    EXPECT_EQ(tools_.Calls(), cases[i].Calls) << i;
    // The tools run in their own folder, not in the caller's, so a relative path on the command
    // line would point to the wrong place.
    EXPECT_EQ(tools_.LastWorkingDir(), tools_.Dir()) << i;
  }
}

// Into another file (an empty scratch file standing there or none), the quantizer that missed its floor
// wrote nothing: the lossless step works on a copy of the image.
TEST_F(Compressors, CompressPNGCopiesTheImageForTheLosslessStepAfterStatus99) {
  tools_.Add("pngquant-mod", "exit 99");
  for (const bool scratchStands : {true, false}) {
    tools_.ClearCalls();
    // The first pass leaves a copy in o.png, which must go for the second pass to begin without
    // the file.
    std::filesystem::remove(work_ / "o.png");
    if (scratchStands) WriteFile(work_ / "o.png", "");
    testing::internal::CaptureStdout();
    auto [output, err] = scratchStands ? img::CompressPNG(Tools(), "in.png", "o.png")
                                       : img::CompressPNG(Tools(), "in.png", "o.png", {}, 90);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(err) << err.Message();
    // The fake advpng changes nothing, so o.png must still be an exact copy of the input.
    EXPECT_EQ(ReadFile(work_ / "o.png"), ReadFile(work_ / "in.png"));
    EXPECT_THAT(tools_.Calls(),
                ElementsAre(::testing::StartsWith("pngquant-mod"), "advpng -z -3 " + work_.Path() + "/o.png"));
  }
}

// In place, the output already holds the image for the lossless step. That step's own failure is
// not forgiven: its standard error ends up in the message.
TEST_F(Compressors, CompressPNGRunsTheLosslessStepAfterStatus99) {
  tools_.Add("pngquant-mod", "exit 99");
  tools_.Add("advpng", "printf 'advpng broke' >&2; exit 5");
  testing::internal::CaptureStdout();
  auto [output, err] = img::CompressPNG(Tools(), "in.png", "in.png");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.Message(), "the compressor advpng failed: advpng broke");
  EXPECT_THAT(tools_.Calls(),
              ElementsAre(::testing::StartsWith("pngquant-mod"), "advpng -z -3 " + work_.Path() + "/in.png"));
}

TEST_F(Compressors, CompressPNGStopsOnOtherQuantizerFailures) {
  // Only status 99 lets the work go on. Text on standard error fails the step even with status 0,
  // and so does a silent status 1.
  for (const char* body : {"printf 'warning' >&2", "exit 1", "printf 'status 98' >&2; exit 2"}) {
    tools_.ClearCalls();
    tools_.Add("pngquant-mod", body);
    // Googletest allows one capture of standard output at a time, so each pass must end its own
    // before the next begins.
    testing::internal::CaptureStdout();
    auto [output, err] = img::CompressPNG(Tools(), "in.png", "o.png");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(err) << body;
    EXPECT_EQ(tools_.Calls().size(), 1u) << body;
  }
}

// In place, the quantizer replaces the very file whose chunks choose the lossless tool, however the two
// paths spell it.
TEST_F(Compressors, CompressPNGLooksAtTheInputBeforeTheQuantizer) {
  for (const char* input : {"gamma.png", "./gamma.png"}) {
    // The fake quantizer of the previous pass overwrote the file, so the gAMA chunk has to be put
    // back.
    WriteFile(work_ / "gamma.png", kGammaPNG);
    // After this the file has no gAMA chunk: if the chunks were looked at only now, advpng would
    // be chosen and the last check would fail.
    tools_.Add("pngquant-mod", "printf 'plain' > '" + work_ / "gamma.png" + "'");
    auto [output, err] = img::CompressPNG(Tools(), input, "gamma.png");
    EXPECT_FALSE(err) << input;
    EXPECT_EQ(tools_.Calls().back(), "advdef -z -3 " + work_ / "gamma.png") << input;
  }
}

TEST_F(Compressors, CompressPNGMissingInputRunsNothing) {
  auto [output, err] = img::CompressPNG(Tools(), "missing.png", "o.png");
  // The message names the path as the caller wrote it, not the absolute one given to the tools.
  EXPECT_EQ(err.Message(), "open missing.png: No such file or directory");
  EXPECT_THAT(tools_.Calls(), IsEmpty());
}

TEST_F(Compressors, CjpegWritesStandardOutputToTheOutput) {
  tools_.Add("cjpeg-mod", "printf 'jpeg\\0bytes'");
  // The old file is longer than the new content, so a write that did not truncate it would leave x
  // bytes at the end.
  WriteFile(work_ / "o.jpg", std::string(100, 'x'));
  auto [output, err] = img::Cjpeg(Tools(), "in.jpg", "o.jpg");
  EXPECT_FALSE(err);
  // The length is given because of the zero byte inside: 4 + 1 + 5 = 10 bytes. It must survive
  // both in the returned string and in the file.
  EXPECT_EQ(output, std::string("jpeg\0bytes", 10));
  EXPECT_EQ(ReadFile(work_ / "o.jpg"), output);

  auto [fresh, freshErr] = img::Cjpeg(Tools(), "in.jpg", "fresh.jpg");
  struct stat st;
  ASSERT_EQ(::stat((work_ / "fresh.jpg").c_str(), &st), 0);
  // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the new file must have mode 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  auto [unwritable, writeErr] = img::Cjpeg(Tools(), "in.jpg", "no/such/dir.jpg");
  EXPECT_EQ(writeErr.Message(), "open no/such/dir.jpg: No such file or directory");
  // When only the writing fails, the compressed bytes are still returned beside the error.
  EXPECT_EQ(unwritable, output);
}

TEST_F(Compressors, CjpegFailureLeavesTheOutputAlone) {
  // The tool exits 0 after writing some bytes, but its words on standard error make it a failure,
  // and then the existing file must not be touched.
  tools_.Add("cjpeg-mod", "printf 'jpeg'; printf 'Corrupt JPEG data' >&2");
  WriteFile(work_ / "o.jpg", "before");
  testing::internal::CaptureStdout();
  auto [output, err] = img::Cjpeg(Tools(), "in.jpg", "o.jpg");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.Message(), "the compressor cjpeg-mod failed: Corrupt JPEG data");
  EXPECT_EQ(ReadFile(work_ / "o.jpg"), "before");
}

// Body is the shell script of the fake tool; Accepted tells whether the call must come back
// without an error.
struct AcceptCase {
  std::string Body;
  bool Accepted;
};

TEST_F(Compressors, GifsicleAcceptsItsWarnings) {
  // The text counts for more than the status: a known warning passes even with status 1, an
  // unknown one fails even with status 0. Status 1 without any text fails as well.
  const AcceptCase cases[] = {
      {"printf 'gifsicle: warning: huge GIF, conserving memory\\n' >&2; exit 1", true},
      {"printf 'gifsicle: warning: too many colors, using local colormaps\\n' >&2", true},
      {"printf 'gifsicle: warning: something else\\n' >&2", false},
      {"exit 1", false},
  };
  for (const auto& c : cases) {
    tools_.Add("gifsicle", c.Body);
    testing::internal::CaptureStdout();
    auto [output, err] = img::Gifsicle(Tools(), "in.gif", "o.gif");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.Ok(), c.Accepted) << c.Body;
  }
}

TEST_F(Compressors, CompressWebpAcceptsAByteReport) {
  // Silence with status 0 passes, and so does a report of a byte count, even with status 1. Other
  // text with status 1 is an error.
  const AcceptCase cases[] = {
      {"", true},
      {"printf 'Saved output file (86 bytes): o.webp\\n' >&2", true},
      {"printf 'Output: 144 bytes\\n' >&2; exit 1", true},
      {"printf 'Error! Could not process file\\n' >&2; exit 1", false},
  };
  for (const auto& c : cases) {
    tools_.Add("cwebp", c.Body);
    testing::internal::CaptureStdout();
    auto [output, err] = img::CompressWebp(Tools(), "in.jpg", "o.webp", false);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.Ok(), c.Accepted) << c.Body;
  }
}

// A search that reaches no setting says so with status 3; the words become the error, without the status.
TEST_F(Compressors, ASearchThatReachesNothingSaysSoWhole) {
  for (const char* tool : {"cwebp", "avifenc", "cjpeg-mod"}) {
    tools_.Add(tool, "printf 'cannot reach score 90 smaller\\n' >&2; exit 3");
  }
  const std::function<img::ToolResult()> runs[] = {
      [this] { return img::Cjpeg(Tools(), "in.jpg", "o.jpg", {}, 90); },
      [this] { return img::CompressWebp(Tools(), "in.jpg", "o.webp", false, {}, 90); },
      [this] { return img::CompressAVIF(Tools(), "in.png", "o.avif", {}, 90); },
  };
  for (const auto& run : runs) {
    testing::internal::CaptureStdout();
    auto [output, err] = run();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(err.Message(), img::CannotReachText(90));
  }
  // A search's failure that names bytes is still a failure.
  tools_.Add("cwebp", "printf 'out of memory for 86 bytes\\n' >&2; exit 1");
  testing::internal::CaptureStdout();
  // The target score makes the difference: without one, text that names bytes passes despite
  // status 1, as CompressWebpAcceptsAByteReport shows.
  auto [output, err] = img::CompressWebp(Tools(), "in.jpg", "o.webp", false, {}, 90);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.Message(), "the compressor cwebp failed: out of memory for 86 bytes");
}

TEST_F(Compressors, CompressWebpRefusesOtherFormats) {
  WriteFile(work_ / "empty.png", "");
  // empty.png has a supported extension but no bytes to recognize, so it is refused just like the
  // BMP.
  for (const char* input : {"in.bmp", "empty.png"}) {
    auto [output, err] = img::CompressWebp(Tools(), input, "o.webp", true);
    EXPECT_EQ(err.Message(), "unsupported format for webp compressions") << input;
    auto [avif, avifErr] = img::CompressAVIF(Tools(), input, "o.avif");
    EXPECT_EQ(avifErr.Message(), "unsupported format for avif compressions") << input;
  }
  // No search for an animation, nor for a lossless encode.
  for (const bool lossless : {false, true}) {
    // Each pass breaks one condition: first a GIF with lossy encoding, then a PNG with lossless
    // encoding.
    auto [output, err] = img::CompressWebp(Tools(), lossless ? "in.png" : "in.gif", "o.webp", lossless, {}, 80);
    EXPECT_EQ(err.Message(), "a target score is searched for lossy WebP from PNG or JPEG") << lossless;
  }
  // All these refusals must come before any tool is started.
  EXPECT_THAT(tools_.Calls(), IsEmpty());
}

}  // namespace
