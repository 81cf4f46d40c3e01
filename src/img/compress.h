#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "img/pngquant_quality.h"
#include "base/error.h"

// The external compressors. Each runs its tools through Execute and returns the tool's output bytes and
// an error; success is an empty error. A stop request ends the tool under way and starts no other.
// Stateless; called from several compression workers at once.
namespace img {

using ToolResult = std::pair<std::string, base::Error>;

// Where the tools are and how long one run of a tool may take (zero: no limit).
struct Tools {
  std::string BinDir;
  std::chrono::nanoseconds Timeout{0};
};

// Runs the tool named `name` from the tool folder with `args`, working directory the tool folder, empty
// standard input, both output streams captured, ended after the tool time-out. Failed runs are logged at
// error level.
[[nodiscard]] ToolResult Execute(const Tools& tools, const std::string& name, const std::vector<std::string>& args,
                                 std::stop_token stop = {});

// The quantizer, with the fixed quality range 10-98 unless `quality` names another.
[[nodiscard]] ToolResult Pngquant(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                  std::stop_token stop = {}, std::optional<QualityRange> quality = std::nullopt);
[[nodiscard]] ToolResult Advpng(const Tools& tools, const std::string& fullPath, std::stop_token stop = {});
[[nodiscard]] ToolResult Advdef(const Tools& tools, const std::string& fullPath, std::stop_token stop = {});
[[nodiscard]] ToolResult CompressPNG(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                     std::stop_token stop = {});
// CompressPNG with the quantizer's range set for a target score (PngquantQualityFor); whether the result
// reaches it is for its score to tell.
[[nodiscard]] ToolResult CompressPNGToTarget(const Tools& tools, const std::string& fullPath,
                                             const std::string& outputPath, int target, std::stop_token stop = {});
// An animated PNG takes the lossless step alone, advdef, which keeps the animation's chunks (the quantizer
// and advpng keep the first frame only): outputPath gets a copy of the image first, unless it is the image.
[[nodiscard]] ToolResult CompressAnimatedPNG(const Tools& tools, const std::string& fullPath,
                                             const std::string& outputPath, std::stop_token stop = {});
[[nodiscard]] ToolResult Cjpeg(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                               std::stop_token stop = {});
[[nodiscard]] ToolResult Gifsicle(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                  std::stop_token stop = {});
// A `target` score (50 to 95; 0 for cwebp's fixed quality) has the tool search its quality for the smallest
// lossy WebP that reaches it, for PNG and JPEG inputs; when none is smaller than the input, nothing is written
// and the error says CannotReachText(target).
[[nodiscard]] ToolResult CompressWebp(const Tools& tools, const std::string& inputPath, const std::string& outputPath,
                                      bool lossless, std::stop_token stop = {}, int target = 0);
// The AVIF of a PNG, JPEG or still GIF, by the tool folder's avifenc: fixed settings, or with a `target`
// score the smallest AVIF that reaches it, as for CompressWebp. An animated GIF fails in the tool: it is for
// the caller to refuse one before.
[[nodiscard]] ToolResult CompressAVIF(const Tools& tools, const std::string& inputPath, const std::string& outputPath,
                                      std::stop_token stop = {}, int target = 0);

// What a search tool's run says when no setting reaches `target` smaller than the input.
std::string CannotReachText(int target);

}  // namespace img
