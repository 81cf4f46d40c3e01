/*
 * Cuts a picture's pixel rows into 8x8 blocks per component and stores the DCT coefficients of
 * each block. LayOutBlocks sizes the arrays first; a BlockTransform then holds references to them
 * and to the compress object, so both must outlive it and keep their sampling factors. The caller
 * fills the row buffer and calls Transform once per MCU row, from top to bottom, because an
 * internal counter alone decides which block rows are written.
 */
#include "cjpeg_mod/block_transform.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "cjpeg_mod/forward_dct.h"

namespace tools {

namespace {

int CeilDiv(long a, long b) { return static_cast<int>((a + b - 1) / b); }

std::pair<int, int> MaxSampling(const jpeg_compress_struct& out) {
  int h = 1;
  int v = 1;
  for (int c = 0; c < out.num_components; ++c) {
    h = std::max(h, out.comp_info[c].h_samp_factor);
    v = std::max(v, out.comp_info[c].v_samp_factor);
  }
  return {h, v};
}

std::uint8_t Clamp(int value) { return static_cast<std::uint8_t>(std::clamp(value, 0, 255)); }

// JFIF's YCbCr of an RGB pixel, in 16-bit fixed point, rounded.
void ToYCbCr(const JSAMPLE* rgb, std::uint8_t* ycc) {
  // The whole pixel is read before anything is written, because Transform converts rows in place.
  const int r = rgb[0];
  const int g = rgb[1];
  const int b = rgb[2];
  constexpr int kHalf = 1 << 15;
  constexpr int kCentre = 128 << 16;
  ycc[0] = Clamp((19595 * r + 38470 * g + 7471 * b + kHalf) >> 16);
  // Full blue gives (32768 * 255 + kCentre + kHalf) >> 16 = 256, one past the range, which Clamp
  // brings back to 255.
  ycc[1] = Clamp((-11059 * r - 21709 * g + 32768 * b + kCentre + kHalf) >> 16);
  ycc[2] = Clamp((32768 * r - 27439 * g - 5329 * b + kCentre + kHalf) >> 16);
}

}  // namespace

std::vector<ComponentDCT> LayOutBlocks(const jpeg_compress_struct& out) {
  const auto [maxH, maxV] = MaxSampling(out);
  const int mcuColumns = CeilDiv(out.image_width, 8L * maxH);
  const int mcuRows = CeilDiv(out.image_height, 8L * maxV);
  std::vector<ComponentDCT> blocks(static_cast<std::size_t>(out.num_components));
  for (int c = 0; c < out.num_components; ++c) {
    const jpeg_component_info& comp = out.comp_info[c];
    ComponentDCT& b = blocks[c];
    // With 2x2 luma and 1x1 chroma, a width of 100 makes 7 MCU columns. Luma gets CeilDiv(100, 8)
    // = 13 blocks but 7 * 2 = 14 padded; chroma has 50 samples, so 7 of both.
    b.WidthInBlocks = CeilDiv(CeilDiv(static_cast<long>(out.image_width) * comp.h_samp_factor, maxH), 8);
    b.HeightInBlocks = CeilDiv(CeilDiv(static_cast<long>(out.image_height) * comp.v_samp_factor, maxV), 8);
    b.PaddedWidth = mcuColumns * comp.h_samp_factor;
    b.PaddedHeight = mcuRows * comp.v_samp_factor;
    b.Coefficients.resize(static_cast<std::size_t>(b.WidthInBlocks) * b.HeightInBlocks * 64);
  }
  return blocks;
}

BlockTransform::BlockTransform(const jpeg_compress_struct& out, bool rgbRows, std::vector<ComponentDCT>& blocks)
    : out_(out), rgbRows_(rgbRows), blocks_(blocks) {
  std::tie(maxH_, maxV_) = MaxSampling(out);
  rowPixels_ = static_cast<std::size_t>(CeilDiv(out.image_width, 8L * maxH_)) * 8 * maxH_;
  const std::size_t rowSamples = rowPixels_ * out.num_components;
  pixels_.resize(rowSamples * 8 * maxV_);
  // These pointers lead into pixels_, which must not be resized from here on.
  for (int r = 0; r < 8 * maxV_; ++r) rowPointers_.push_back(&pixels_[rowSamples * r]);
  plane_.resize(rowPixels_ * 8 * maxV_);
}

void BlockTransform::Transform(int filled) {
  const int components = out_.num_components;
  const std::size_t width = out_.image_width;
  for (int r = 0; r < RowCount(); ++r) {
    JSAMPROW row = rowPointers_[r];
    if (r >= filled) {
      // Row filled - 1 was converted and widened earlier in this loop, so its copy needs neither
      // step. This requires filled to be at least 1.
      std::copy_n(rowPointers_[filled - 1], rowPixels_ * components, row);
      continue;
    }
    if (rgbRows_) {
      for (std::size_t x = 0; x < width; ++x) ToYCbCr(&row[x * 3], &row[x * 3]);
    }
    for (std::size_t x = width; x < rowPixels_; ++x) {
      std::copy_n(&row[(width - 1) * components], components, &row[x * components]);
    }
  }
  for (int c = 0; c < components; ++c) TransformComponent(c);
  // Advances only after the last component, since each of them derives its block rows from the
  // same mcuRow_.
  ++mcuRow_;
}

void BlockTransform::TransformComponent(int c) {
  const jpeg_component_info& comp = out_.comp_info[c];
  ComponentDCT& target = blocks_[c];
  const int stepX = maxH_ / comp.h_samp_factor;
  const int stepY = maxV_ / comp.v_samp_factor;
  const int components = out_.num_components;
  const int width = target.WidthInBlocks * 8;
  const int area = stepX * stepY;
  for (int y = 0; y < comp.v_samp_factor * 8; ++y) {
    std::uint8_t* line = &plane_[static_cast<std::size_t>(y) * width];
    if (area == 1) {
      const JSAMPLE* row = rowPointers_[y] + c;
      for (int x = 0; x < width; ++x) line[x] = row[x * components];
      continue;
    }
    for (int x = 0; x < width; ++x) {
      int sum = 0;
      for (int dy = 0; dy < stepY; ++dy) {
        const JSAMPLE* row = rowPointers_[y * stepY + dy] + c;
        for (int dx = 0; dx < stepX; ++dx) sum += row[(x * stepX + dx) * components];
      }
      // Adding half the area rounds to the nearest value: samples 10, 10, 11 and 11 sum to 42, and
      // (42 + 2) / 4 = 11.
      line[x] = static_cast<std::uint8_t>((sum + area / 2) / area);
    }
  }
  for (int by = 0; by < comp.v_samp_factor; ++by) {
    const int blockRow = mcuRow_ * comp.v_samp_factor + by;
    // The last MCU row can reach below the stored blocks: at height 100 with 2x2 luma, mcuRow_ 6
    // covers block rows 12 and 13, but the array ends with row 12.
    if (blockRow >= target.HeightInBlocks) break;
    for (int bx = 0; bx < target.WidthInBlocks; ++bx) {
      ForwardDCT(&plane_[static_cast<std::size_t>(by) * 8 * width + bx * 8], width, target.Block(blockRow, bx));
    }
  }
}

}  // namespace tools
