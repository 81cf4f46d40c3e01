#include "cjpeg_mod/block_transform.h"

#include <algorithm>
#include <thread>

#include "cjpeg_mod/forward_dct.h"

namespace tools {

namespace {

int CeilDiv(long a, long b) { return static_cast<int>((a + b - 1) / b); }

// One component's blocks, from its plane averaged over steps of stepX x stepY samples.
void TransformComponent(const SourcePicture& picture, int c, int stepX, int stepY, ComponentDCT& blocks) {
  const int width = blocks.WidthInBlocks * 8;
  const int area = stepX * stepY;
  std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * 8);
  for (int row = 0; row < blocks.HeightInBlocks; ++row) {
    for (int y = 0; y < 8; ++y) {
      std::uint8_t* line = &strip[static_cast<std::size_t>(y) * width];
      const int top = (row * 8 + y) * stepY;
      if (area == 1) {
        std::copy_n(picture.Row(c, top), width, line);
        continue;
      }
      for (int x = 0; x < width; ++x) {
        int sum = 0;
        for (int dy = 0; dy < stepY; ++dy) {
          const std::uint8_t* samples = picture.Row(c, top + dy) + x * stepX;
          for (int dx = 0; dx < stepX; ++dx) sum += samples[dx];
        }
        line[x] = static_cast<std::uint8_t>((sum + area / 2) / area);
      }
    }
    for (int column = 0; column < blocks.WidthInBlocks; ++column) {
      ForwardDCT(&strip[static_cast<std::size_t>(column) * 8], width, blocks.Block(row, column));
    }
  }
}

}  // namespace

std::vector<ComponentDCT> TransformPlanes(const SourcePicture& picture, const jpeg_compress_struct& out) {
  int maxH = 1;
  int maxV = 1;
  for (int c = 0; c < out.num_components; ++c) {
    maxH = std::max(maxH, out.comp_info[c].h_samp_factor);
    maxV = std::max(maxV, out.comp_info[c].v_samp_factor);
  }
  const int mcuColumns = CeilDiv(out.image_width, 8L * maxH);
  const int mcuRows = CeilDiv(out.image_height, 8L * maxV);
  std::vector<ComponentDCT> blocks(static_cast<std::size_t>(out.num_components));
  for (int c = 0; c < out.num_components; ++c) {
    const jpeg_component_info& comp = out.comp_info[c];
    ComponentDCT& b = blocks[c];
    b.WidthInBlocks = CeilDiv(CeilDiv(static_cast<long>(out.image_width) * comp.h_samp_factor, maxH), 8);
    b.HeightInBlocks = CeilDiv(CeilDiv(static_cast<long>(out.image_height) * comp.v_samp_factor, maxV), 8);
    b.PaddedWidth = mcuColumns * comp.h_samp_factor;
    b.PaddedHeight = mcuRows * comp.v_samp_factor;
    b.Coefficients = std::make_unique_for_overwrite<std::int16_t[]>(static_cast<std::size_t>(b.WidthInBlocks) *
                                                                    b.HeightInBlocks * 64);
  }
  std::vector<std::jthread> threads;
  for (int c = 0; c < out.num_components; ++c) {
    const jpeg_component_info& comp = out.comp_info[c];
    ComponentDCT& b = blocks[c];
    const int stepX = maxH / comp.h_samp_factor;
    const int stepY = maxV / comp.v_samp_factor;
    threads.emplace_back([&picture, c, stepX, stepY, &b] { TransformComponent(picture, c, stepX, stepY, b); });
  }
  threads.clear();  // joins them
  return blocks;
}

}  // namespace tools
