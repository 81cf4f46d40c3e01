#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "img/pngquant_quality.h"
#include "platform/child_process.h"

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

// How its compressor takes a run of a tool that would count as failed (a non-zero exit, text on standard
// error): as the failure it looks like; as the tool's way of finishing (cwebp's statistics, gifsicle's
// warnings, the quantizer's status 99); or as an outcome the tool reports in its own words, which is no
// fault of the tool (a search that no setting satisfies).
enum class Taken { AsFailure, AsSuccess, AsOutcome };
using Expected = Taken (*)(const platform::ProcessRun& run);

// Runs the tool named `name` from the tool folder with `args`, working directory the tool folder, empty
// standard input, both output streams captured, ended after the tool time-out. A run that `expected`
// takes as a success or as an outcome is logged at debug level with both streams, an outcome coming back as
// the first line of the tool's standard error; any other failed run is logged at error level and comes
// back in words: "the compressor NAME is missing from FOLDER", "the compressor NAME failed: (the first line
// of its standard error, or its exit status)", "... ran longer than the tool time-out of D", or "stopped".
[[nodiscard]] ToolResult Execute(const Tools& tools, const std::string& name, const std::vector<std::string>& args,
                                 std::stop_token stop = {}, Expected expected = nullptr);

// The quantizer, with the fixed quality range 10-98 unless `quality` names another.
[[nodiscard]] ToolResult Pngquant(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                  std::stop_token stop = {}, std::optional<QualityRange> quality = std::nullopt);
[[nodiscard]] ToolResult Advpng(const Tools& tools, const std::string& fullPath, std::stop_token stop = {});
[[nodiscard]] ToolResult Advdef(const Tools& tools, const std::string& fullPath, std::stop_token stop = {});
// The quantizer, then the lossless step (advdef for an image with a colour profile, advpng otherwise). With
// a `target` score (50 to 95) the quantizer's range is set for it (PngquantQualityFor); whether the result
// reaches it is for its score to tell.
[[nodiscard]] ToolResult CompressPNG(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                     std::stop_token stop = {}, int target = 0);
// An animated PNG takes the lossless step alone, advdef, which keeps the animation's chunks (the quantizer
// and advpng keep the first frame only): outputPath gets a copy of the image first, unless it is the image.
[[nodiscard]] ToolResult CompressAnimatedPNG(const Tools& tools, const std::string& fullPath,
                                             const std::string& outputPath, std::stop_token stop = {});
// cjpeg-mod at the fixed settings, or with a `target` score (50 to 95) its search for the smallest JPEG that
// reaches it; when none is smaller than the input, nothing is written and the error says CannotReachText.
[[nodiscard]] ToolResult Cjpeg(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                               std::stop_token stop = {}, int target = 0);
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
