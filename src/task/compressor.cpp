#include "task/compressor.h"

#include "img/decode_image.h"
#include "task/errors.h"

namespace task {

namespace {

template <class Tool>
Compressor Wrap(const img::Tools& tools, Tool tool) {
  return [&tools, tool](const std::string& input, const std::string& output, std::stop_token stop) {
    return tool(tools, input, output, std::move(stop)).second;
  };
}

// A tool run with the option's target score; its search that reached nothing is an outcome of the image,
// said in the task's own terms.
template <class Tool>
Compressor Searching(const img::Tools& tools, Tool tool, int target) {
  return [&tools, tool, target](const std::string& input, const std::string& output, std::stop_token stop) {
    base::Error err = tool(tools, input, output, std::move(stop), target).second;
    if (target != 0 && err && err.Message() == img::CannotReachText(target)) return ErrorCannotReachTarget;
    return err;
  };
}

img::ToolResult LossyWebp(const img::Tools& tools, const std::string& input, const std::string& output,
                          std::stop_token stop, int target) {
  return img::CompressWebp(tools, input, output, false, std::move(stop), target);
}

img::ToolResult LosslessWebp(const img::Tools& tools, const std::string& input, const std::string& output,
                             std::stop_token stop) {
  return img::CompressWebp(tools, input, output, true, std::move(stop));
}

// A target asks for results scored, which takes a build that decodes them.
base::Error CheckTargetFor(int target, const char* format, const char* name) {
  if (target == 0 || img::DecodesFormat(format)) return {};
  return base::Error::New(std::string("a target score for ") + name + " is not available in this build");
}

}  // namespace

std::pair<Compressor, base::Error> ChooseCompressor(const img::Tools& tools, const Option& option,
                                                    const std::string& imageFormat, bool animated) {
  const int target = option.Target;
  if (option.Format == kWebpLossless) return {Wrap(tools, LosslessWebp), {}};
  if (option.Format == kWebpLossy) {
    if (base::Error err = CheckTargetFor(target, "webp", "WebP")) return {nullptr, err};
    // A target is searched for lossy WebP from PNG and JPEG; a GIF's result is judged by its score alone.
    return {Searching(tools, LossyWebp, imageFormat == "gif" ? 0 : target), {}};
  }
  if (option.Format == kAVIF) {
    if (animated) return {nullptr, ErrorAnimationAsAVIF};
    if (base::Error err = CheckTargetFor(target, "avif", "AVIF")) return {nullptr, err};
    return {Searching(tools, img::CompressAVIF, target), {}};
  }
  if (!option.Format.empty()) return {nullptr, base::Error::New("unknown output format \"" + option.Format + "\"")};
  if (imageFormat == "gif") return {Wrap(tools, img::Gifsicle), {}};
  if (imageFormat == "jpg") return {Searching(tools, img::Cjpeg, target), {}};
  if (animated) return {Wrap(tools, img::CompressAnimatedPNG), {}};
  return {Searching(tools, img::CompressPNG, target), {}};
}

bool IsCompressible(const std::string& format) { return format == "jpg" || format == "png" || format == "gif"; }

}  // namespace task
