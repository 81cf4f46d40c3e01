#pragma once

#include <string>
#include <utility>
#include <vector>

#include "util/error.h"

// The external compressors. Each runs its tools through Execute and returns the tool's output bytes and
// an error; success is an empty error. Stateless; called from several compression workers at once.
namespace img {

using ToolResult = std::pair<std::string, util::Error>;

// Runs the tool named `name` from the configured tool folder with `args`, working directory the tool
// folder, empty standard input, both output streams captured. Failed runs are logged at error level.
ToolResult Execute(const std::string& name, const std::vector<std::string>& args);

ToolResult Pngquant(const std::string& fullPath, const std::string& outputPath);
ToolResult Advpng(const std::string& fullPath);
ToolResult Advdef(const std::string& fullPath);
ToolResult CompressPng(const std::string& fullPath, const std::string& outputPath);
ToolResult Cjpeg(const std::string& fullPath, const std::string& outputPath);
ToolResult Gifsicle(const std::string& fullPath, const std::string& outputPath);
ToolResult CompressWebp(const std::string& inputPath, const std::string& outputPath, bool lossless);

}  // namespace img
