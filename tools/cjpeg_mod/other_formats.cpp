#include "cjpeg_mod/other_formats.h"

#include <string>
#include <vector>

#include "platform/files.h"
#include "shared/exec.h"

namespace tools {

namespace {

std::string SamplingText(const std::vector<std::pair<int, int>>& sampling) {
  std::string text;
  for (const auto& [h, v] : sampling) {
    if (!text.empty()) text += ',';
    text += std::to_string(h) + 'x' + std::to_string(v);
  }
  return text;
}

}  // namespace

base::Error EncodeWithDebianCjpeg(const CjpegModOptions& options, std::string_view tables) {
  const EncodeSettings& settings = options.Settings;
  std::vector<std::string> args = {"-progressive"};
  if (settings.Optimize) args.push_back("-optimize");
  if (settings.Quality) args.insert(args.end(), {"-quality", std::to_string(*settings.Quality)});
  if (!settings.Sampling.empty()) args.insert(args.end(), {"-sample", SamplingText(settings.Sampling)});
  // Kept open until cjpeg, which replaces this process, has read it.
  auto [tableFile, err] = MemoryFile::Create("quant-tables");
  if (err) return err;
  if (!tables.empty()) {
    if (auto writeErr = platform::WriteFile(tableFile.Path(), tables, 0600)) return writeErr;
    args.insert(args.end(), {"-qtables", tableFile.Path()});
  }
  // cjpeg reads a leading '-' as an option.
  args.push_back(options.Input.starts_with('-') ? "./" + options.Input : options.Input);
  return ReplaceProcess("/usr/bin/cjpeg", args);
}

}  // namespace tools
