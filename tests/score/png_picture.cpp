#include "score/png_picture.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string_view>

#include "score/png_pixels.h"

namespace testing_support {

namespace {

// What the chunks before the image data say: whether the pixels have alpha (an alpha channel or a
// transparent palette entry), and whether the curve is declared by a gAMA chunk alone.
struct ChunkFacts {
  bool Alpha = false;
  bool PowerCurve = false;
};

ChunkFacts ScanChunks(std::string_view file) {
  ChunkFacts facts;
  bool otherSpace = false;
  std::size_t at = 8;  // past the signature
  while (at + 8 <= file.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(file[at + i])); };
    const uint32_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
    const std::string_view type = file.substr(at + 4, 4);
    if (type == "IDAT") break;
    if (type == "IHDR" && at + 17 < file.size()) facts.Alpha = (byte(17) & 4) != 0;  // colour types 4 and 6
    facts.Alpha = facts.Alpha || type == "tRNS";
    facts.PowerCurve = facts.PowerCurve || type == "gAMA";
    otherSpace = otherSpace || type == "sRGB" || type == "iCCP";
    at += 12 + static_cast<std::size_t>(length);
  }
  facts.PowerCurve = facts.PowerCurve && !otherSpace;
  return facts;
}

}  // namespace

std::pair<score::Picture, base::Error> ReadPNGPicture(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  const std::string file{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  const ChunkFacts facts = ScanChunks(file);
  auto [picture, error] = DecodePNGPixels(file, facts.Alpha);
  if (error) return {score::Picture{}, base::Error::New(path + ": " + error.Message())};
  picture.EncodingGamma = facts.PowerCurve ? 0.45455 : 0;
  return {std::move(picture), base::Error()};
}

}  // namespace testing_support
