#include <functional>
#include <optional>

#include "img/compress.h"
#include "img/format.h"
#include "task/errors.h"
#include "task/image_files.h"
#include "task/private_errors.h"
#include "task/task_image.h"

namespace task {

namespace {

using Compressor = std::function<util::Error(const std::string& input, const std::string& output)>;

template <class Tool>
Compressor Wrap(Tool tool) {
  return [tool](const std::string& input, const std::string& output) { return tool(input, output).second; };
}

// The compressor for the option's format, or for the image's own format when the option keeps it; null
// for an unknown option format.
Compressor ChooseCompressor(const std::string& optionFormat, const std::string& imageFormat) {
  if (optionFormat == kWebpLossless || optionFormat == kWebpLossy) {
    const bool lossless = optionFormat == kWebpLossless;
    return [lossless](const std::string& input, const std::string& output) {
      return img::CompressWebp(input, output, lossless).second;
    };
  }
  if (!optionFormat.empty()) return nullptr;
  if (imageFormat == "gif") return Wrap(img::Gifsicle);
  if (imageFormat == "jpg") return Wrap(img::Cjpeg);
  return Wrap(img::CompressPng);
}

bool IsCompressible(const std::string& format) { return format == "jpg" || format == "png" || format == "gif"; }

}  // namespace

util::Error TaskImage::Compress() {
  std::scoped_lock lock(mu);
  if (isCompressed) return errorAlreadyCompressed;
  const std::string format = img::DetectFileFormat(OriginalImagePath());
  if (!IsCompressible(format)) return errorFormatNotSupported;
  if (isReplacing()) {
    if (util::Error err = backup()) return err;
  }
  if (util::Error err = compressToOutput(format)) {
    // The image file itself was never written, so dropping the backup is the whole roll-back; copying
    // it back would only open a window in which the image is half written.
    dropBackup();
    return err;
  }
  setCompressed(true, compressedSize);
  if (isReplacingWithDifferentFormat()) RemoveFile(Path);
  return {};
}

// Runs the compressor and measures its output. A compression of the image into itself runs on a copy
// next to it that replaces the image only when everything succeeded, so a failure or a killed process
// leaves the image untouched.
util::Error TaskImage::compressToOutput(const std::string& format) {
  const Compressor compressor = ChooseCompressor(currentOption().Format, format);
  if (!compressor) return errorFormatNotSupported;
  const std::string output = OutputPath();
  std::optional<ScratchCopy> scratch;
  if (isReplacing() && !isReplacingWithDifferentFormat()) {
    auto [copy, err] = ScratchCopy::Create(Path, Path);
    if (err) return err;
    scratch.emplace(std::move(copy));
  }
  const std::string& written = scratch ? scratch->path() : output;
  if (util::Error err = compressor(Path, written)) return err;
  auto [size, sizeErr] = FileSize(written);
  if (sizeErr) return sizeErr;
  setCompressed(false, size);
  if (size >= OriginalSize) return ErrorCompressLarger;
  return scratch ? scratch->ReplaceTarget() : util::Error();
}

}  // namespace task
