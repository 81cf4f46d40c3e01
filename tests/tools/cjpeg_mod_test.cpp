// cjpeg-mod run as zorv runs it, against Debian's djpeg and cjpeg with the same settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "tools/tool_fixtures.h"

namespace tools_test {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

// Debian's cjpeg reads its tables from this file, while cjpeg-mod is asked for table 3 by number.
// Both must hold the same values, or the comparisons with Debian's output fail.
const std::string kTables = std::string(ZORV_SOURCE_DIR) + "/tools/cjpeg-quant-table-3.txt";
const std::vector<std::string> kZorvOptions = {"-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3"};

platform::ProcessRun CjpegMod(const std::string& input) {
  std::vector<std::string> args = kZorvOptions;
  args.push_back(input);
  return RunTool(ZORV_CJPEG_MOD, args);
}

// ASSERT_EQ needs a function returning void, and on failure it leaves only this function: the
// calling test records the failure but carries on.
void Convert(const std::vector<std::string>& args) {
  std::vector<std::string> all = {"convert"};
  all.insert(all.end(), args.begin(), args.end());
  const auto run = RunTool("/usr/bin/env", all);
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
}

// What Debian's cjpeg makes of the file with the settings zorv asks cjpeg-mod for.
std::string DebianCjpeg(const std::string& input, const std::string& output) {
  // -progressive appears here but not in kZorvOptions, and cjpeg-mod refuses it as unknown. Its
  // output can equal this one only if it writes progressive files unasked.
  const auto run = RunTool("/usr/bin/cjpeg", {"-progressive", "-optimize", "-quality", "67", "-sample", "1x1",
                                              "-qtables", kTables, "-outfile", output, input});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  return ReadFile(output);
}

// The segments of a JPEG that describe the frame: its quantization tables and its frame header.
std::vector<Marker> FrameSegments(const std::string& jpeg) {
  std::vector<Marker> frame;
  for (const Marker& m : JPEGSegments(jpeg)) {
    if (m.Code == 0xDB || m.Code == 0xC2) frame.push_back(m);
  }
  return frame;
}

double MeanDifference(const Decoded& a, const Decoded& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.Pixels.size(); ++i) sum += std::abs(a.Pixels[i] - b.Pixels[i]);
  return sum / static_cast<double>(a.Pixels.size());
}

// The trellis and the script search change the bytes, not the frame: the same tables, size and sampling, and
// pixels about as close to the input as cjpeg's.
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
      EXPECT_EQ(FrameSegments(run.Out), FrameSegments(reference));
      EXPECT_LT(ImageDataOf(run.Out).size(), ImageDataOf(reference).size());
      const Decoded input = DecodeJPEG(ReadFile(tmp / "in.jpg"));
      const Decoded ours = DecodeJPEG(run.Out);
      ASSERT_EQ(ours.Pixels.size(), input.Pixels.size());
      // A shifted block or a wrong component would be off by tens.
      const double theirError = MeanDifference(DecodeJPEG(reference), input);
      EXPECT_LT(MeanDifference(ours, input), theirError * 1.1 + 0.2);
    }
  }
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
    // Here the whole file must match byte for byte, headers included, not just the image data.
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
