#include "avif_adapter/avifenc_run.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "avif_adapter/encoder_settings.h"
#include "avif_adapter/y4m.h"
#include "shared/exec.h"

namespace tools {

namespace {

// The files avifenc reads, kept open until it has taken over.
class AvifencFiles {
 public:
  // The file holding `bytes`, named after its option for the messages; its path goes after the option.
  base::Error Add(const std::string& option, std::string_view bytes, std::vector<std::string>& args) {
    auto [file, err] = MemoryFile::Create(option.substr(2), bytes);
    if (err) return err;
    args.insert(args.end(), {option, file.Path()});
    files_.push_back(std::move(file));
    return base::Error();
  }

 private:
  std::vector<MemoryFile> files_;
};

std::string_view BytesOf(const avifRWData& data) { return {reinterpret_cast<const char*>(data.data), data.size}; }

base::Error AddMetadata(const avifImage& image, AvifencFiles& files, std::vector<std::string>& args) {
  const std::pair<const char*, const avifRWData*> items[] = {
      {"--icc", &image.icc}, {"--exif", &image.exif}, {"--xmp", &image.xmp}};
  for (const auto& [option, data] : items) {
    if (data->size == 0) continue;
    if (base::Error err = files.Add(option, BytesOf(*data), args)) return err;
  }
  return base::Error();
}

}  // namespace

int RunAvifenc(const avifImage& image, const std::string& output) {
  std::vector<std::string> args = AvifencOptions(kFixedQuantizer);
  AvifencFiles files;
  base::Error err = AddMetadata(image, files, args);
  auto [picture, pictureErr] = MemoryFile::Create("picture.y4m", Y4MOf(image));
  if (!err) err = pictureErr;
  if (!err) {
    args.insert(args.end(), {"-o", output, "--", picture.Path()});
    int status = 0;
    std::tie(status, err) = HandOver(DebianProgram("avifenc"), args);
    if (!err) return status;
  }
  std::fprintf(stderr, "avifenc: %s\n", err.Message().c_str());
  return 1;
}

}  // namespace tools
