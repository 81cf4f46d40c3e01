#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace tools {

// One component's blocks before quantization: ForwardDCT's 64 coefficients per block, row by row.
struct ComponentDCT {
  int WidthInBlocks = 0;  // the blocks that cover the component's samples
  int HeightInBlocks = 0;
  int PaddedWidth = 0;  // and those of whole MCUs, which libjpeg's coefficient arrays hold
  int PaddedHeight = 0;
  std::vector<std::int16_t> Coefficients;  // of the covering blocks

  std::int16_t* Block(int row, int column) {
    return &Coefficients[(static_cast<std::size_t>(row) * WidthInBlocks + column) * 64];
  }
};

// The blocks of every component of `out`, sized for its image and sampling factors.
std::vector<ComponentDCT> LayOutBlocks(const jpeg_compress_struct& out);

// Turns decoded pixel rows into the blocks of `out`'s components, one MCU row at a time: it splits the
// interleaved samples into components (RGB turned into YCbCr when `out` stores YCbCr and the rows are RGB),
// averages them down to each component's sampling, repeats the last column and row into the padding, and
// transforms each block. Used by one thread.
class BlockTransform {
 public:
  BlockTransform(const jpeg_compress_struct& out, bool rgbRows, std::vector<ComponentDCT>& blocks);

  // Rows to fill before each Transform: a whole MCU row of pixels, `Width() * components` samples each.
  JSAMPARRAY Rows() { return rowPointers_.data(); }
  int RowCount() const { return static_cast<int>(rowPointers_.size()); }

  // Transforms the next MCU row from the first `filled` rows of Rows(), the last of which is repeated
  // below them when fewer than RowCount() are given (at the bottom of the picture).
  void Transform(int filled);

 private:
  void TransformComponent(int c);

  const jpeg_compress_struct& out_;
  bool rgbRows_;
  std::vector<ComponentDCT>& blocks_;
  int maxH_ = 1;
  int maxV_ = 1;
  std::size_t rowPixels_ = 0;  // pixels in a row, padded to whole MCUs
  int mcuRow_ = 0;
  std::vector<JSAMPLE> pixels_;
  std::vector<JSAMPROW> rowPointers_;
  std::vector<std::uint8_t> plane_;  // one component's samples of the MCU row, padded to whole blocks
};

}  // namespace tools
