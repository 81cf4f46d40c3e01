#include "img/compress.h"

#include <initializer_list>

#include "img/format.h"
#include "img/png_chunk.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "base/path.h"

namespace img {

namespace {

// The tools run inside the tool folder, so every path handed to them is made absolute against the
// server's own working folder first; a relative one would otherwise name a file in the tool folder.
std::pair<std::vector<std::string>, base::Error> Absolute(std::initializer_list<std::string> paths) {
  std::vector<std::string> absolute;
  std::string cwd;
  for (const std::string& p : paths) {
    if (base::IsAbsolutePath(p)) {
      absolute.push_back(p);
      continue;
    }
    if (cwd.empty()) {
      base::Error err;
      std::tie(cwd, err) = platform::WorkingFolder();
      if (err) return {{}, err};
    }
    absolute.push_back(base::JoinPath({cwd, p}));
  }
  return {std::move(absolute), base::Error()};
}

bool Says(const platform::ProcessRun& run, std::string_view fragment) {
  return run.Err.find(fragment) != std::string::npos;
}

// The quality floor could not be met: the quantizer wrote nothing, and the lossless step still runs.
bool QualityFloorMissed(const platform::ProcessRun& run) { return run.ExitCode == 99; }

// Warnings gifsicle gives about an image it still wrote.
bool GifsicleWarned(const platform::ProcessRun& run) {
  return Says(run, "too many colors") || Says(run, "huge GIF, conserving memory");
}

// The WebP tools report their statistics on standard error; a report naming the bytes written is how a
// finished encode looks.
bool WebpReported(const platform::ProcessRun& run) { return Says(run, "bytes"); }

// Gives output a copy of input, unless it is the input itself or holds something already.
base::Error CopyUnlessThere(const std::string& input, const std::string& output) {
  if (platform::SameFile(input, output)) return {};
  if (auto [size, err] = platform::FileSize(output); !err && size > 0) return {};
  auto [bytes, readErr] = platform::ReadFile(input);
  if (readErr) return readErr;
  return platform::WriteFile(output, bytes, 0666);
}

}  // namespace

ToolResult Pngquant(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                    std::stop_token stop) {
  auto [paths, err] = Absolute({fullPath, outputPath});
  if (err) return {std::string(), err};
  return Execute(tools, "pngquant-mod", {paths[0], "--output=" + paths[1], "--quality=10-98", "-f"}, stop,
                 QualityFloorMissed);
}

ToolResult Advpng(const Tools& tools, const std::string& fullPath, std::stop_token stop) {
  auto [paths, err] = Absolute({fullPath});
  if (err) return {std::string(), err};
  return Execute(tools, "advpng", {"-z", "-3", paths[0]}, stop);
}

ToolResult Advdef(const Tools& tools, const std::string& fullPath, std::stop_token stop) {
  auto [paths, err] = Absolute({fullPath});
  if (err) return {std::string(), err};
  return Execute(tools, "advdef", {"-z", "-3", paths[0]}, stop);
}

ToolResult CompressPNG(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                       std::stop_token stop) {
  // The profile test needs the input as it was. In place the quantizer overwrites it, so it is read
  // first; else it is read while the quantizer has left it alone, after it, which starts the quantizer
  // at once.
  auto [input, openErr] = platform::File::Open(fullPath);
  if (openErr) return {std::string(), openErr};
  const bool inPlace = platform::SameFile(fullPath, outputPath);
  std::string original;
  if (inPlace) {
    auto [read, readErr] = input.ReadAll();
    if (readErr) return {std::string(), readErr};
    original = std::move(read);
  }
  ToolResult quantized = Pngquant(tools, fullPath, outputPath, stop);
  if (quantized.second) return quantized;
  // The quantizer missed its quality floor and wrote nothing: the lossless step works on a copy.
  if (base::Error err = CopyUnlessThere(fullPath, outputPath)) return {std::string(), err};
  if (!inPlace) {
    auto [read, readErr] = input.ReadAll();
    if (readErr) return {std::string(), readErr};
    original = std::move(read);
  }
  return PNGExistColorProfile(original) ? Advdef(tools, outputPath, stop) : Advpng(tools, outputPath, stop);
}

ToolResult CompressAnimatedPNG(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                               std::stop_token stop) {
  if (base::Error err = CopyUnlessThere(fullPath, outputPath)) return {std::string(), err};
  return Advdef(tools, outputPath, stop);
}

ToolResult Cjpeg(const Tools& tools, const std::string& fullPath, const std::string& outputPath, std::stop_token stop) {
  auto [paths, err] = Absolute({fullPath});
  if (err) return {std::string(), err};
  ToolResult result = Execute(tools, "cjpeg-mod",
                              {"-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3", paths[0]}, stop);
  if (result.second) return result;
  result.second = platform::WriteFile(outputPath, result.first, 0666);
  return result;
}

ToolResult Gifsicle(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                    std::stop_token stop) {
  auto [paths, err] = Absolute({fullPath, outputPath});
  if (err) return {std::string(), err};
  return Execute(tools, "gifsicle", {"-O5", "--lossy=30", "-o", paths[1], paths[0]}, stop, GifsicleWarned);
}

ToolResult CompressWebp(const Tools& tools, const std::string& inputPath, const std::string& outputPath, bool lossless,
                        std::stop_token stop) {
  const std::string format = DetectFileFormat(inputPath);
  std::string tool;
  std::vector<std::string> args;
  if (format == "gif") {
    tool = "gif2webp";
    if (!lossless) args.push_back("-lossy");
  } else if (format == "jpg" || format == "png") {
    tool = "cwebp";
    if (lossless) args.push_back("-lossless");
  } else {
    return {std::string(), base::Error::New("unsupported format for webp compressions")};
  }
  auto [paths, err] = Absolute({inputPath, outputPath});
  if (err) return {std::string(), err};
  args.insert(args.end(), {"-o", paths[1], "--", paths[0]});
  return Execute(tools, tool, args, stop, WebpReported);
}

}  // namespace img
