#include "cwebp_adapter/webp_search.h"

#include <cstdio>
#include <utility>

#include "cwebp_adapter/turned_jpeg.h"
#include "cwebp_adapter/webp_encoder.h"
#include "platform/files.h"
#include "quality_search/picture_scorer.h"
#include "quality_search/search_and_write.h"
#include "shared/png_reader.h"

namespace tools {

namespace {

// Where cwebp's quality for a target lies on most pictures, and how far from it a picture may be.
LevelRange QualityRange(int target) { return {0, 100, target, 0.5}; }

struct Input {
  Pixels Picture;
  PictureMetadata Metadata;
};

// The pixels and metadata of the input as cwebp reads them, a turned JPEG made upright.
std::pair<Input, base::Error> ReadInput(const std::string& bytes) {
  if (bytes.starts_with("\xFF\xD8")) {
    TurnedJPEG jpeg(bytes);
    if (base::Error err = jpeg.ReadHeader()) return {Input(), err};
    auto [pixels, err] = jpeg.UprightRGB();
    return {Input{std::move(pixels), jpeg.Metadata()}, err};
  }
  if (bytes.starts_with("\x89PNG")) {
    auto [png, err] = ReadPNG(bytes, PNGValues::AsCwebpReadsThem);
    return {Input{std::move(png.Picture), std::move(png.Metadata)}, err};
  }
  return {Input(), base::Error::New("a search reads PNG and JPEG files only")};
}

int Fail(const std::string& input, const base::Error& err) {
  std::fprintf(stderr, "cwebp: %s: %s\n", input.c_str(), err.Message().c_str());
  return 1;
}

}  // namespace

int SearchWebP(const std::string& input, const std::string& output, int target) {
  auto [bytes, readErr] = platform::ReadFile(input);
  if (readErr) return Fail(input, readErr);
  auto [picture, decodeErr] = ReadInput(bytes);
  if (decodeErr) return Fail(input, decodeErr);
  auto [scorer, scoreErr] = PictureScorer::ForOriginal(input);
  if (scoreErr) return Fail(input, scoreErr);
  const WebPEncoder encoder(picture.Picture, picture.Metadata);
  const auto encode = [&](int quality) -> std::pair<Candidate, base::Error> {
    auto [webp, err] = encoder.Encode(quality);
    if (err) return {Candidate(), err};
    auto [score, scoreErr] = scorer.Score(webp);
    return {Candidate{std::move(webp), score}, scoreErr};
  };
  return SearchAndWrite("cwebp", output, QualityRange(target), target, bytes.size(), encode);
}

}  // namespace tools
