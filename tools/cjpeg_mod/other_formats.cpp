/*
 * Turns the parsed options into a cjpeg command line and ends by passing it to HandOver. Optimize,
 * quality and sampling add arguments only when set, so cjpeg's own defaults hold for the rest.
 */
#include "cjpeg_mod/other_formats.h"

#include <optional>
#include <string>
#include <vector>

#include "shared/exec.h"

namespace tools {

namespace {

// Factors {2,1}, {1,1}, {1,1} become "2x1,1x1,1x1", the list that -sample takes.
std::string SamplingText(const std::vector<std::pair<int, int>>& sampling) {
  std::string text;
  for (const auto& [h, v] : sampling) {
    if (!text.empty()) text += ',';
    text += std::to_string(h) + 'x' + std::to_string(v);
  }
  return text;
}

}  // namespace

std::pair<int, base::Error> EncodeWithDebianCjpeg(const CjpegModOptions& options, std::string_view tables) {
  const EncodeSettings& settings = options.Settings;
  std::vector<std::string> args = {"-progressive"};
  if (settings.Optimize) args.push_back("-optimize");
  if (settings.Quality) args.insert(args.end(), {"-quality", std::to_string(*settings.Quality)});
  if (!settings.Sampling.empty()) args.insert(args.end(), {"-sample", SamplingText(settings.Sampling)});
  // Kept until cjpeg has read it.
  std::optional<MemoryFile> tableFile;
  if (!tables.empty()) {
    auto [file, err] = MemoryFile::Create("quant-tables", tables);
    if (err) return {1, err};
    args.insert(args.end(), {"-qtables", file.Path()});
    // `file` ends with this block while args still names its path, so it moves to the outer
    // variable, which lives through the HandOver call.
    tableFile.emplace(std::move(file));
  }
  // cjpeg reads a leading '-' as an option.
  args.push_back(options.Input.starts_with('-') ? "./" + options.Input : options.Input);
  return HandOver(DebianProgram("cjpeg"), args);
}

}  // namespace tools
