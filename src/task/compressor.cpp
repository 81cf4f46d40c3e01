#include "task/compressor.h"

#include "task/errors.h"

namespace task {

namespace {

// A tool's search that reached nothing is an outcome of the image, said in the task's own terms.
base::Error Judged(base::Error err, int target) {
  if (target != 0 && err && err.Message() == img::CannotReachText(target)) return ErrorCannotReachTarget;
  return err;
}

template <class Tool>
Compressor Wrap(const img::Tools& tools, Tool tool) {
  return [&tools, tool](const std::string& input, const std::string& output, std::stop_token stop) {
    return tool(tools, input, output, std::move(stop)).second;
  };
}

}  // namespace

std::pair<Compressor, base::Error> ChooseCompressor(const img::Tools& tools, const Option& option,
                                                    const std::string& imageFormat, bool animated) {
  const int target = option.Target;
  if (option.Format == kWebpLossless || option.Format == kWebpLossy) {
    const bool lossless = option.Format == kWebpLossless;
    // A target is searched for lossy WebP from PNG and JPEG; other results are judged by their score alone.
    const int searched = !lossless && imageFormat != "gif" ? target : 0;
    return {[&tools, lossless, target = searched](const std::string& input, const std::string& output,
                                                  std::stop_token stop) {
              return Judged(img::CompressWebp(tools, input, output, lossless, std::move(stop), target).second, target);
            },
            {}};
  }
  if (option.Format == kAVIF) {
    if (animated) return {nullptr, ErrorAnimationAsAVIF};
    return {[&tools, target](const std::string& input, const std::string& output, std::stop_token stop) {
              return Judged(img::CompressAVIF(tools, input, output, std::move(stop), target).second, target);
            },
            {}};
  }
  if (!option.Format.empty()) return {nullptr, base::Error::New("unknown output format \"" + option.Format + "\"")};
  if (imageFormat == "gif") return {Wrap(tools, img::Gifsicle), {}};
  if (imageFormat == "jpg") {
    return {[&tools, target](const std::string& input, const std::string& output, std::stop_token stop) {
              return Judged(img::Cjpeg(tools, input, output, std::move(stop), target).second, target);
            },
            {}};
  }
  if (animated) return {Wrap(tools, img::CompressAnimatedPNG), {}};
  if (target == 0) return {Wrap(tools, img::CompressPNG), {}};
  return {[&tools, target](const std::string& input, const std::string& output, std::stop_token stop) {
            return img::CompressPNGToTarget(tools, input, output, target, std::move(stop)).second;
          },
          {}};
}

bool IsCompressible(const std::string& format) { return format == "jpg" || format == "png" || format == "gif"; }

}  // namespace task
