#pragma once

#include <chrono>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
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

// Which of a tool's runs that would count as failed (a non-zero exit, text on standard error) its
// compressor takes as the tool's way of finishing: cwebp's statistics, gifsicle's warnings, the
// quantizer's status 99.
using Expected = bool (*)(const platform::ProcessRun& run);

// Runs the tool named `name` from the tool folder with `args`, working directory the tool folder, empty
// standard input, both output streams captured, ended after the tool time-out. A run that `expected`
// takes is a success, logged at debug level with both streams; any other failed run is logged at error
// level and comes back in words: "the compressor NAME is missing from FOLDER", "the compressor NAME failed:
// (the first line of its standard error, or its exit status)", "... ran longer than the tool time-out of
// D", or "stopped".
[[nodiscard]] ToolResult Execute(const Tools& tools, const std::string& name, const std::vector<std::string>& args,
                                 std::stop_token stop = {}, Expected expected = nullptr);

[[nodiscard]] ToolResult Pngquant(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                  std::stop_token stop = {});
[[nodiscard]] ToolResult Advpng(const Tools& tools, const std::string& fullPath, std::stop_token stop = {});
[[nodiscard]] ToolResult Advdef(const Tools& tools, const std::string& fullPath, std::stop_token stop = {});
[[nodiscard]] ToolResult CompressPNG(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                     std::stop_token stop = {});
// An animated PNG takes the lossless step alone, advdef, which keeps the animation's chunks (the quantizer
// and advpng keep the first frame only): outputPath gets a copy of the image first, unless it is the image.
[[nodiscard]] ToolResult CompressAnimatedPNG(const Tools& tools, const std::string& fullPath,
                                             const std::string& outputPath, std::stop_token stop = {});
[[nodiscard]] ToolResult Cjpeg(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                               std::stop_token stop = {});
[[nodiscard]] ToolResult Gifsicle(const Tools& tools, const std::string& fullPath, const std::string& outputPath,
                                  std::stop_token stop = {});
[[nodiscard]] ToolResult CompressWebp(const Tools& tools, const std::string& inputPath, const std::string& outputPath,
                                      bool lossless, std::stop_token stop = {});

}  // namespace img
