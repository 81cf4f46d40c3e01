#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "base/error.h"

namespace tools {

// A metadata marker of the input, kept for every output made from it.
struct SavedMarker {
  int Code = 0;  // JPEG_APP0 + n or JPEG_COM
  std::string Data;
};

// A JPEG decoded once, to be encoded again as often as wanted: its samples as one full-size plane per
// component, in the colour space the encoder stores (grey stays grey, CMYK stays CMYK, so that the inks and
// the CMYK profile that comes along still fit each other; YCbCr as it is stored, anything else turned into
// YCbCr), and what its outputs keep of it. Read-only once made; any thread may read it.
struct SourcePicture {
  int Width = 0;
  int Height = 0;
  J_COLOR_SPACE Pixels = JCS_YCbCr;  // JCS_YCbCr, JCS_GRAYSCALE or JCS_CMYK
  // The planes' size: the picture's, with its last column and row repeated up to a multiple of 32, so
  // that every sampling of whole MCUs finds its samples.
  int PaddedWidth = 0;
  int PaddedHeight = 0;
  std::vector<std::unique_ptr<std::uint8_t[]>> Planes;  // PaddedWidth x PaddedHeight samples each

  bool SawJFIF = false;  // then its density is kept
  std::uint8_t DensityUnit = 0;
  std::uint16_t XDensity = 1;
  std::uint16_t YDensity = 1;
  bool SawAdobe = false;             // CMYK is marked as Adobe's (inverted) only when the input was
  std::vector<SavedMarker> Markers;  // every APPn and COM, in order, but the encoding's own (JFIF, Adobe)

  int Components() const { return static_cast<int>(Planes.size()); }
  // Makes room for the planes of `components` components, to be written whole: their memory is not cleared.
  void MakePlanes(int components) {
    Planes.clear();
    for (int c = 0; c < components; ++c) {
      Planes.push_back(
          std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(PaddedWidth) * PaddedHeight));
    }
  }
  std::uint8_t* Row(int component, int y) { return &Planes[component][static_cast<std::size_t>(y) * PaddedWidth]; }
  const std::uint8_t* Row(int component, int y) const {
    return &Planes[component][static_cast<std::size_t>(y) * PaddedWidth];
  }
};

// Decodes the JPEG `jpeg`; any warning about damaged data fails.
[[nodiscard]] std::pair<SourcePicture, base::Error> DecodeSource(std::string_view jpeg);

}  // namespace tools
