#include "avif_adapter/avifenc_run.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "avif_adapter/encoder_settings.h"
#include "avif_adapter/y4m.h"
#include "shared/exec.h"

namespace tools {

namespace {

// Files in memory that avifenc reads, kept open until it has taken over.
class MemoryFiles {
 public:
  // A file holding `bytes`, `name` naming it in messages; its path.
  [[nodiscard]] std::pair<std::string, base::Error> Add(const std::string& name, std::string_view bytes) {
    auto [file, err] = MemoryFile::Create(name, bytes);
    if (err) return {std::string(), err};
    std::string path = file.Path();
    files_.push_back(std::move(file));
    return {std::move(path), base::Error()};
  }

 private:
  std::vector<MemoryFile> files_;
};

std::string_view BytesOf(const avifRWData& data) { return {reinterpret_cast<const char*>(data.data), data.size}; }

// avifenc's command line for the image: the settings, the metadata's files, the output and the planes' file.
std::pair<std::vector<std::string>, base::Error> ArgumentsFor(const AVIFInput& picture, const std::string& output,
                                                              MemoryFiles& files) {
  const avifImage& image = *picture.Image;
  std::vector<std::string> args = AvifencOptions(picture.Settings);
  const std::pair<const char*, const avifRWData*> metadata[] = {
      {"icc", &image.icc}, {"exif", &image.exif}, {"xmp", &image.xmp}};
  for (const auto& [name, data] : metadata) {
    if (data->size == 0) continue;
    auto [path, err] = files.Add(name, BytesOf(*data));
    if (err) return {{}, err};
    args.insert(args.end(), {std::string("--") + name, path});
  }
  auto [planes, err] = files.Add("picture.y4m", Y4MOf(image));
  args.insert(args.end(), {"-o", output, "--", planes});
  return {std::move(args), err};
}

}  // namespace

int RunAvifenc(const AVIFInput& picture, const std::string& output) {
  MemoryFiles files;
  auto [args, err] = ArgumentsFor(picture, output, files);
  if (!err) {
    auto [status, handOverErr] = HandOver(DebianProgram("avifenc"), args);
    if (!handOverErr) return status;
    err = handOverErr;
  }
  std::fprintf(stderr, "avifenc: %s\n", err.Message().c_str());
  return 1;
}

}  // namespace tools
