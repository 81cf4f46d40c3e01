#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "cjpeg_mod/source_picture.h"

namespace tools {

// One component's blocks before quantization: ForwardDCT's 64 coefficients per block, row by row.
struct ComponentDCT {
  int WidthInBlocks = 0;  // the blocks that cover the component's samples
  int HeightInBlocks = 0;
  int PaddedWidth = 0;  // and those of whole MCUs, which libjpeg's coefficient arrays hold
  int PaddedHeight = 0;
  // Of the covering blocks; every one is written, so the memory is not cleared first.
  std::unique_ptr<std::int16_t[]> Coefficients;

  std::int16_t* Block(int row, int column) {
    return &Coefficients[(static_cast<std::size_t>(row) * WidthInBlocks + column) * 64];
  }
  const std::int16_t* Block(int row, int column) const {
    return &Coefficients[(static_cast<std::size_t>(row) * WidthInBlocks + column) * 64];
  }
};

// The blocks of every component of `out`, whose size and sampling factors are the picture's: each plane
// averaged down to its component's sampling and transformed block by block. The components are
// transformed on threads of their own.
std::vector<ComponentDCT> TransformPlanes(const SourcePicture& picture, const jpeg_compress_struct& out);

}  // namespace tools
