/*
 * Turns the command line into a CjpegModOptions, stopping at the first argument that doesn't fit.
 * Numbers go through ParseNumber, which reports both malformed and out-of-range text as an empty
 * optional, and the caller turns that into a message naming the option. When an option is
 * repeated, its last value wins. On an error the returned options may be partly filled, so the
 * error has to be checked first.
 */
#include "cjpeg_mod/options.h"

#include <charconv>
#include <string_view>

#include "base/format.h"
#include "quality_search/target_option.h"

namespace tools {

namespace {

std::optional<int> ParseNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "75x"; empty text and values too big for an int
  // arrive as an error code.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

// "HxV[,HxV...]", each factor 1 to 4, as cjpeg takes it.
std::optional<std::vector<std::pair<int, int>>> ParseSampling(std::string_view text) {
  std::vector<std::pair<int, int>> factors;
  while (true) {
    const std::string_view item = text.substr(0, text.find(','));
    const std::size_t x = item.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<int> h = ParseNumber(item.substr(0, x), 1, 4);
    const std::optional<int> v = ParseNumber(item.substr(x + 1), 1, 4);
    if (!h || !v) return std::nullopt;
    factors.emplace_back(*h, *v);
    // An item as long as the remaining text had no comma after it, so it was the last. For
    // "2x2,1x1" the first pass removes 3 + 1 characters and leaves "1x1". A trailing comma leaves
    // empty text, which fails on the missing x.
    if (item.size() == text.size()) return factors;
    text.remove_prefix(item.size() + 1);
  }
}

base::Error Invalid(std::string_view option, std::string_view value) {
  return base::Error::New(base::Format("cjpeg-mod: invalid %s \"%s\"", option, value));
}

}  // namespace

// The last argument is the file, whatever it looks like; every one before it is an option.
std::pair<CjpegModOptions, base::Error> ParseCjpegModOptions(const std::vector<std::string>& args) {
  CjpegModOptions options;
  if (args.empty()) return {options, base::Error::New("cjpeg-mod: no FILE given")};
  const std::size_t last = args.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    const std::string& option = args[i];
    if (option == "-optimize") {
      options.Settings.Optimize = true;
      continue;
    }
    if (option != "-quality" && option != "-sample" && option != "-quant-table" && option != "-target") {
      return {options, base::Error::New(base::Format("cjpeg-mod: unknown option \"%s\"", option))};
    }
    // The last argument is reserved for the file, so it can't serve as a value: "-quality
    // photo.jpg" ends here.
    if (i + 1 == last) return {options, base::Error::New(base::Format("cjpeg-mod: %s needs a value", option))};
    // Moves i onto the value, so that the loop's own increment goes on to the next option.
    const std::string& value = args[++i];
    if (option == "-quality") {
      options.Settings.Quality = ParseNumber(value, 0, 100);
      if (!options.Settings.Quality) return {options, Invalid(option, value)};
    } else if (option == "-target") {
      options.Target = ParseNumber(value, kLowestTarget, kHighestTarget);
      if (!options.Target) return {options, Invalid(option, value)};
    } else if (option == "-sample") {
      auto sampling = ParseSampling(value);
      if (!sampling) return {options, Invalid(option, value)};
      options.Settings.Sampling = std::move(*sampling);
    } else {
      // Checks just the range; main looks up whether a table with this number exists.
      options.QuantTable = ParseNumber(value, 0, 999);
      if (!options.QuantTable) return {options, Invalid(option, value)};
    }
  }
  options.Input = args[last];
  return {options, base::Error()};
}

}  // namespace tools
