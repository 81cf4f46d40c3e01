#include "cjpeg_mod/preview_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tools {

namespace {

constexpr int kTile = 128;
constexpr int kEvery = 3;  // one tile in kEvery columns and rows: a ninth of the picture
// Pictures up to this many pixels are previewed whole: below it the sample saves little and
// represents the picture less well.
constexpr long kSmallest = 2'000'000;

std::uint8_t Clamp(double value) { return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

int Padded(int value) { return (value + 31) / 32 * 32; }

}  // namespace

std::optional<SourcePicture> PreviewOf(const SourcePicture& picture) {
  const int columns = (picture.Width / kTile + kEvery - 1) / kEvery;  // of tiles in the preview
  const int rows = (picture.Height / kTile + kEvery - 1) / kEvery;
  if (static_cast<long>(picture.Width) * picture.Height <= kSmallest || columns < 2 || rows < 2) return std::nullopt;
  SourcePicture preview;
  preview.Pixels = picture.Pixels;
  preview.SawAdobe = picture.SawAdobe;
  preview.Width = columns * kTile;
  preview.Height = rows * kTile;
  preview.PaddedWidth = Padded(preview.Width);
  preview.PaddedHeight = Padded(preview.Height);
  preview.MakePlanes(picture.Components());
  for (int c = 0; c < picture.Components(); ++c) {
    for (int y = 0; y < preview.Height; ++y) {
      // Tile row y / kTile of the preview is tile row kEvery * (y / kTile) of the picture.
      const int sourceY = (y / kTile) * kEvery * kTile + y % kTile;
      std::uint8_t* line = preview.Row(c, y);
      const std::uint8_t* source = picture.Row(c, sourceY);
      for (int t = 0; t < columns; ++t) {
        std::copy_n(source + static_cast<std::size_t>(t) * kEvery * kTile, kTile,
                    line + static_cast<std::size_t>(t) * kTile);
      }
    }
  }
  return preview;
}

score::Picture RGBOf(const SourcePicture& picture) {
  score::Picture rgb{picture.Width, picture.Height, 3, {}, 0};
  rgb.Bytes.resize(static_cast<std::size_t>(picture.Width) * picture.Height * 3);
  std::uint8_t* out = rgb.Bytes.data();
  for (int y = 0; y < picture.Height; ++y) {
    for (int x = 0; x < picture.Width; ++x, out += 3) {
      const auto at = [&](int c) { return static_cast<int>(picture.Row(c, y)[x]); };
      if (picture.Pixels == JCS_GRAYSCALE) {
        out[0] = out[1] = out[2] = static_cast<std::uint8_t>(at(0));
      } else if (picture.Pixels == JCS_CMYK) {
        const int k = picture.SawAdobe ? at(3) : 255 - at(3);
        for (int c = 0; c < 3; ++c) {
          const int ink = picture.SawAdobe ? at(c) : 255 - at(c);
          out[c] = static_cast<std::uint8_t>((ink * k + 127) / 255);
        }
      } else {
        const double luma = at(0);
        const double cb = at(1) - 128.0;
        const double cr = at(2) - 128.0;
        out[0] = Clamp(luma + 1.402 * cr);
        out[1] = Clamp(luma - 0.344136 * cb - 0.714136 * cr);
        out[2] = Clamp(luma + 1.772 * cb);
      }
    }
  }
  return rgb;
}

}  // namespace tools
