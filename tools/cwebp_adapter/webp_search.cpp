/*
 * Prepares a PNG or JPEG for a search over WebP quality. ReadCwebpInput decodes the file once into
 * upright pixels and metadata, SearchWebP builds an encoder that refers to them, and
 * SearchAndWrite calls that encoder through a lambda for each quality it tries.
 */
#include "cwebp_adapter/webp_search.h"

#include <cstdio>
#include <utility>

#include "cwebp_adapter/turned_jpeg.h"
#include "cwebp_adapter/webp_encoder.h"
#include "platform/files.h"
#include "quality_search/search_and_write.h"
#include "shared/png_reader.h"

namespace tools {

namespace {

// cwebp's quality that half the corpus's pictures need for a target (bench/quality.sh's photographs and
// PNGs, cropped), where their score grows by about 0.8 a quality step.
constexpr LevelAt kQualityForTarget[] = {{60, 32}, {70, 60}, {80, 86}, {90, 96}};

// Target 75 lies midway between 70 and 80, so the search starts at quality 73, midway between 60
// and 86. If that scores 77, the slope of 0.8 leads to 70 next.
LevelRange QualityRange(int target) { return {0, 100, LevelFor(kQualityForTarget, target), 0.8}; }

int Fail(const std::string& input, const base::Error& err) {
  std::fprintf(stderr, "cwebp: %s: %s\n", input.c_str(), err.Message().c_str());
  return 1;
}

}  // namespace

std::pair<CwebpInput, base::Error> ReadCwebpInput(const std::string& file) {
  if (file.starts_with("\xFF\xD8")) {
    TurnedJPEG jpeg(file);
    if (base::Error err = jpeg.ReadHeader()) return {CwebpInput(), err};
    auto [pixels, err] = jpeg.UprightRGB();
    // Metadata is read after UprightRGB, which has set the EXIF's orientation to 1 by then.
    return {CwebpInput{std::move(pixels), jpeg.Metadata()}, err};
  }
  if (file.starts_with("\x89PNG")) {
    auto [png, err] = ReadPNG(file, PNGValues::AsCwebpReadsThem);
    return {CwebpInput{std::move(png.Picture), std::move(png.Metadata)}, err};
  }
  return {CwebpInput(), base::Error::New("a search reads PNG and JPEG files only")};
}

int SearchWebP(const std::string& input, const std::string& output, int target) {
  auto [bytes, readErr] = platform::ReadFile(input);
  if (readErr) return Fail(input, readErr);
  auto [picture, decodeErr] = ReadCwebpInput(bytes);
  if (decodeErr) return Fail(input, decodeErr);
  // The encoder keeps references, so `picture` must live until the search returns.
  const WebPEncoder encoder(picture.Picture, picture.Metadata);
  return SearchAndWrite("cwebp", input, bytes.size(), output, QualityRange(target), target,
                        [&](int quality) { return encoder.Encode(quality); });
}

}  // namespace tools
