// cjpeg-mod run as zorv runs it, against Debian's djpeg and cjpeg with the same settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "img/decode_image.h"
#include "score/ssimulacra2.h"
#include "support/test_support.h"
#include "tools/tool_fixtures.h"

namespace tools_test {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kTables = std::string(ZORV_SOURCE_DIR) + "/tools/cjpeg-quant-table-3.txt";
const std::vector<std::string> kZorvOptions = {"-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3"};

platform::ProcessRun CjpegMod(const std::string& input, std::vector<std::string> args = {}) {
  args.insert(args.end(), kZorvOptions.begin(), kZorvOptions.end());
  args.push_back(input);
  return RunTool(ZORV_CJPEG_MOD, args);
}

// The score of a JPEG against another, both decoded as zorv decodes them for its scores.
double Score(const std::string& original, const std::string& distorted) {
  auto picture = [](const std::string& jpeg) {
    auto [image, err] = img::DecodeJPEGImage(jpeg);
    EXPECT_FALSE(err) << err.Message();
    return score::Picture{image.Width, image.Height, image.Channels, std::move(image.Pixels), 0};
  };
  const auto [score, err] = score::SSIMULACRA2(picture(original), picture(distorted));
  EXPECT_FALSE(err) << err.Message();
  return score;
}

void Convert(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"convert"};
  all.insert(all.end(), args.begin(), args.end());
  const auto run = RunTool("/usr/bin/env", all);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
}

// What Debian's cjpeg makes of the file with the settings zorv asks cjpeg-mod for.
std::string DebianCjpeg(const std::string& input, const std::string& output) {
  const auto run = RunTool("/usr/bin/cjpeg", {"-progressive", "-optimize", "-quality", "67", "-sample", "1x1",
                                              "-qtables", kTables, "-outfile", output, input});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  return ReadFile(output);
}

// A JPEG's segment with this code (the first of them).
std::string Segment(const std::string& jpeg, int code) {
  for (const Marker& m : JPEGSegments(jpeg)) {
    if (m.Code == code) return m.Data;
  }
  return "";
}

// The quantization tables of a JPEG in their order, entries in zigzag order, 8- or 16-bit as written.
std::vector<std::vector<int>> QuantTables(const std::string& jpeg) {
  std::vector<std::vector<int>> tables;
  for (const Marker& m : JPEGSegments(jpeg)) {
    std::size_t at = 0;
    while (m.Code == 0xDB && at < m.Data.size()) {
      const bool wide = (static_cast<unsigned char>(m.Data[at]) >> 4) != 0;
      ++at;
      std::vector<int>& table = tables.emplace_back();
      for (int i = 0; i < 64 && at < m.Data.size(); ++i, at += wide ? 2 : 1) {
        const int high = static_cast<unsigned char>(m.Data[at]);
        table.push_back(wide ? high << 8 | static_cast<unsigned char>(m.Data[at + 1]) : high);
      }
    }
  }
  return tables;
}

double MeanDifference(const Decoded& a, const Decoded& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) sum += std::abs(a.Pixels[i] - b.Pixels[i]);
  return sum / static_cast<double>(a.Pixels.size());
}

// The trellis and the script search change the bytes, not the frame: the same size, sampling and chroma
// table, a luma table a tenth finer, and pixels about as close to the input as cjpeg's.
TEST(CjpegMod, EncodesThePictureAsDjpegPipedIntoCjpegInFewerBytes) {
  struct Case {
    std::string Name;
    std::vector<std::string> Make;  // ImageMagick's arguments between the picture and the file
  };
  const Case cases[] = {
      {"baseline 4:2:0", {"-sampling-factor", "2x2", "-quality", "90"}},
      {"progressive 4:2:2", {"-sampling-factor", "2x1", "-interlace", "JPEG", "-quality", "85"}},
      {"4:4:4", {"-sampling-factor", "1x1", "-quality", "95"}},
      {"grey", {"-colorspace", "Gray", "-quality", "90"}},
  };
  for (const auto& c : cases) {
    for (const std::string size : {"160x120", "157x93"}) {
      SCOPED_TRACE(c.Name + " " + size);
      TempDir tmp;
      std::vector<std::string> make = {"-seed", "7", "-size", size, "plasma:fractal"};
      make.insert(make.end(), c.Make.begin(), c.Make.end());
      make.push_back(tmp / "in.jpg");
      Convert(make);
      const auto djpeg = RunTool("/usr/bin/djpeg", {"-pnm", "-outfile", tmp / "in.pnm", tmp / "in.jpg"});
      ASSERT_EQ(djpeg.ExitCode, 0) << djpeg.Err;
      const std::string reference = DebianCjpeg(tmp / "in.pnm", tmp / "reference.jpg");

      const auto run = CjpegMod(tmp / "in.jpg");
      ASSERT_EQ(run.ExitCode, 0) << run.Err;
      EXPECT_EQ(run.Err, "");
      EXPECT_EQ(Segment(run.Out, 0xC2), Segment(reference, 0xC2));
      const auto ours = QuantTables(run.Out);
      const auto theirs = QuantTables(reference);
      ASSERT_EQ(ours.size(), theirs.size());
      for (std::size_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(ours[0][i], theirs[0][i] * 0.9, 1 + theirs[0][i] * 0.01) << "luma entry " << i;
      }
      if (ours.size() > 1) {
        EXPECT_EQ(ours[1], theirs[1]);
      }
      EXPECT_LT(ImageDataOf(run.Out).size(), ImageDataOf(reference).size());
      const Decoded input = DecodeJPEG(ReadFile(tmp / "in.jpg"));
      const Decoded decoded = DecodeJPEG(run.Out);
      ASSERT_EQ(decoded.Pixels.size(), input.Pixels.size());
      // A shifted block or a wrong component would be off by tens; the trellis gives up some chroma.
      const double theirError = MeanDifference(DecodeJPEG(reference), input);
      EXPECT_LT(MeanDifference(decoded, input), theirError * 1.5 + 0.5);
    }
  }
}

// A photo-like picture big enough to be previewed by samples, searched for three targets.
TEST(CjpegMod, TargetWritesAnOutputThatReachesTheScoreInFewerBytesTheHigherItIs) {
  TempDir tmp;
  Convert({"-seed", "3", "-size", "1800x1200", "plasma:fractal", "-blur", "0x1", "+noise", "Gaussian", "-quality", "97",
           tmp / "photo.jpg"});
  const std::string input = ReadFile(tmp / "photo.jpg");
  std::size_t previous = 0;
  for (const int target : {60, 70, 80}) {
    SCOPED_TRACE(target);
    const auto run = CjpegMod(tmp / "photo.jpg", {"-target", std::to_string(target)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_GE(Score(input, run.Out), target);
    EXPECT_LT(run.Out.size(), input.size());
    EXPECT_GT(run.Out.size(), previous);
    previous = run.Out.size();
  }
}

TEST(CjpegMod, TargetThatCannotBeReachedSmallerWritesNothing) {
  TempDir tmp;
  Convert({"-seed", "3", "-size", "320x240", "plasma:fractal", "-quality", "40", tmp / "small.jpg"});
  const auto run = CjpegMod(tmp / "small.jpg", {"-target", "95"});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_EQ(run.Err, "cannot reach score 95 smaller\n");
  EXPECT_EQ(run.Out, "");
}

TEST(CjpegMod, KeepsCMYKAsCMYK) {
  TempDir tmp;
  Convert(
      {"-seed", "7", "-size", "96x64", "plasma:fractal", "-colorspace", "CMYK", "-quality", "95", tmp / "cmyk.jpg"});
  const auto run = CjpegMod(tmp / "cmyk.jpg");
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const Decoded input = DecodeJPEG(ReadFile(tmp / "cmyk.jpg"));
  const Decoded output = DecodeJPEG(run.Out);
  ASSERT_EQ(output.Channels, 4);
  ASSERT_EQ(output.Pixels.size(), input.Pixels.size());
  // Inverted inks would be off by about a hundred on average; quantization of the fractal by about eight.
  EXPECT_LT(MeanDifference(input, output), 20.0);
}

TEST(CjpegMod, HandsOtherFormatsToDebianCjpeg) {
  for (const std::string name : {"in.ppm", "in.gif"}) {
    SCOPED_TRACE(name);
    TempDir tmp;
    Convert({"-seed", "7", "-size", "64x48", "plasma:fractal", tmp / name});
    const auto run = CjpegMod(tmp / name);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_TRUE(run.Out == DebianCjpeg(tmp / name, tmp / "reference.jpg"));
  }
}

TEST(CjpegMod, FailsLoudlyOnBadUseAndBadInput) {
  TempDir tmp;
  const std::string photo = MakeQuadrantJPEG({});
  WriteFile(tmp / "truncated.jpg", photo.substr(0, photo.size() / 2));
  std::string corrupt = photo;
  corrupt.insert(photo.find("\xFF\xDA") + (photo.size() - photo.find("\xFF\xDA")) / 2, "\xFF\xD3");  // a stray marker
  WriteFile(tmp / "corrupt.jpg", corrupt);
  WriteFile(tmp / "text.jpg", "\xFF\xD8 not really");
  WriteFile(tmp / "in.ppm", "P6\n1 1\n255\n\x80\x80\x80");
  struct Case {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Message;  // part of standard error
  };
  const Case cases[] = {
      {{}, 2, "usage: cjpeg-mod"},
      {{"-quality", "high", tmp / "truncated.jpg"}, 2, "usage: cjpeg-mod"},
      {{"-sample", "5x1", tmp / "truncated.jpg"}, 2, "usage: cjpeg-mod"},
      {{"-quant-table", "99", tmp / "truncated.jpg"}, 2, "no quantization table 99"},
      {{"-progressive", tmp / "truncated.jpg"}, 2, "unknown option"},
      {{"-target", "49", tmp / "truncated.jpg"}, 2, "invalid -target"},
      {{"-target", "80", tmp / "in.ppm"}, 2, "-target takes a JPEG file"},
      {{tmp / "missing.jpg"}, 1, "No such file or directory"},
      {{tmp / "truncated.jpg"}, 1, "Premature end of JPEG file"},
      {{tmp / "corrupt.jpg"}, 1, "Corrupt JPEG data"},
      {{tmp / "text.jpg"}, 1, "text.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? "no arguments" : c.Args.front());
    const auto run = RunTool(ZORV_CJPEG_MOD, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
  }
}

}  // namespace
}  // namespace tools_test
