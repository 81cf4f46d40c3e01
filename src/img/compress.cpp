#include "img/compress.h"

#include <initializer_list>
#include <optional>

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

Taken SuccessIf(bool finished) { return finished ? Taken::AsSuccess : Taken::AsFailure; }

// The quality floor could not be met: the quantizer wrote nothing, and the lossless step still runs.
Taken QualityFloorMissed(const platform::ProcessRun& run) { return SuccessIf(run.ExitCode == 99); }

// Warnings gifsicle gives about an image it still wrote.
Taken GifsicleWarned(const platform::ProcessRun& run) {
  return SuccessIf(Says(run, "too many colors") || Says(run, "huge GIF, conserving memory"));
}

// A tool searching for a target score that no setting reaches smaller than the input writes nothing, exits
// with status 3 and says so: "cannot reach score N smaller".
Taken ReachedNothing(const platform::ProcessRun& run) {
  return run.ExitCode == 3 && Says(run, "cannot reach score ") ? Taken::AsOutcome : Taken::AsFailure;
}

// The WebP tools report their statistics on standard error; a report naming the bytes written is how a
// finished encode looks. (A search reports nothing but its failures.)
Taken WebpReported(const platform::ProcessRun& run) { return SuccessIf(Says(run, "bytes")); }

// "-target N" for a search tool, or nothing for its fixed settings.
std::vector<std::string> TargetArguments(int target) {
  if (target == 0) return {};
  return {"-target", std::to_string(target)};
}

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
                    std::stop_token stop, std::optional<QualityRange> quality) {
  auto [paths, err] = Absolute({fullPath, outputPath});
  if (err) return {std::string(), err};
  const QualityRange range = quality.value_or(QualityRange{10, 98});
  return Execute(tools, "pngquant-mod",
                 {paths[0], "--output=" + paths[1],
                  "--quality=" + std::to_string(range.Min) + "-" + std::to_string(range.Max), "-f"},
                 stop, QualityFloorMissed);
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
                       std::stop_token stop, int target) {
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
  ToolResult quantized = Pngquant(tools, fullPath, outputPath, stop,
                                  target == 0 ? std::nullopt : std::optional(PngquantQualityFor(target)));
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

ToolResult Cjpeg(const Tools& tools, const std::string& fullPath, const std::string& outputPath, std::stop_token stop,
                 int target) {
  auto [paths, err] = Absolute({fullPath});
  if (err) return {std::string(), err};
  std::vector<std::string> args = TargetArguments(target);
  args.insert(args.end(), {"-optimize", "-quality", "67", "-sample", "1x1", "-quant-table", "3", paths[0]});
  ToolResult result = Execute(tools, "cjpeg-mod", args, stop, ReachedNothing);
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
                        std::stop_token stop, int target) {
  const std::string format = DetectFileFormat(inputPath);
  std::string tool;
  std::vector<std::string> args;
  if (format == "gif" && target == 0) {
    tool = "gif2webp";
    if (!lossless) args.push_back("-lossy");
  } else if ((format == "jpg" || format == "png") && !(lossless && target != 0)) {
    tool = "cwebp";
    args = TargetArguments(target);
    if (lossless) args.push_back("-lossless");
  } else {
    return {std::string(),
            base::Error::New(target == 0 ? "unsupported format for webp compressions"
                                         : "a target score is searched for lossy WebP from PNG or JPEG")};
  }
  auto [paths, err] = Absolute({inputPath, outputPath});
  if (err) return {std::string(), err};
  args.insert(args.end(), {"-o", paths[1], "--", paths[0]});
  return Execute(tools, tool, args, stop, target == 0 ? WebpReported : ReachedNothing);
}

ToolResult CompressAVIF(const Tools& tools, const std::string& inputPath, const std::string& outputPath,
                        std::stop_token stop, int target) {
  const std::string format = DetectFileFormat(inputPath);
  if (format != "jpg" && format != "png" && format != "gif") {
    return {std::string(), base::Error::New("unsupported format for avif compressions")};
  }
  auto [paths, err] = Absolute({inputPath, outputPath});
  if (err) return {std::string(), err};
  std::vector<std::string> args = TargetArguments(target);
  args.insert(args.end(), {"-o", paths[1], "--", paths[0]});
  return Execute(tools, "avifenc", args, stop, ReachedNothing);
}

std::string CannotReachText(int target) { return "cannot reach score " + std::to_string(target) + " smaller"; }

}  // namespace img
