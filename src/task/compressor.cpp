#include "task/compressor.h"

#include "task/option.h"

namespace task {

namespace {

template <class Tool>
Compressor Wrap(const img::Tools& tools, Tool tool) {
  return [&tools, tool](const std::string& input, const std::string& output, std::stop_token stop) {
    return tool(tools, input, output, std::move(stop)).second;
  };
}

}  // namespace

Compressor ChooseCompressor(const img::Tools& tools, const std::string& optionFormat, const std::string& imageFormat) {
  if (optionFormat == kWebpLossless || optionFormat == kWebpLossy) {
    const bool lossless = optionFormat == kWebpLossless;
    return [&tools, lossless](const std::string& input, const std::string& output, std::stop_token stop) {
      return img::CompressWebp(tools, input, output, lossless, std::move(stop)).second;
    };
  }
  if (!optionFormat.empty()) return nullptr;
  if (imageFormat == "gif") return Wrap(tools, img::Gifsicle);
  if (imageFormat == "jpg") return Wrap(tools, img::Cjpeg);
  return Wrap(tools, img::CompressPNG);
}

bool IsCompressible(const std::string& format) { return format == "jpg" || format == "png" || format == "gif"; }

}  // namespace task
