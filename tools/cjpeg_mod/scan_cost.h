#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

#include <jpeglib.h>

// The bytes that libjpeg's progressive encoder, with optimised Huffman tables, writes for one scan of given
// quantized coefficients: its DHT and SOS segments and its entropy-coded data, counted from the symbols
// the scan codes without coding them. The bytes stuffed after each 0xFF of the data are left out, a
// share of about 1 in 256 that is much the same for every scan. Pure functions, safe on any thread.
namespace tools {

// One component's quantized blocks as the encoder holds them.
struct ComponentCoefficients {
  JBLOCKARRAY Rows = nullptr;
  int WidthInBlocks = 0;  // the blocks that cover the component's samples; rows may hold more
  int HeightInBlocks = 0;
  int HSampling = 1;
  int VSampling = 1;
  int DCTable = 0;  // the Huffman table slot of its DC coefficients
};

// Coefficients k = First..Last of the zigzag order.
struct Band {
  int First;
  int Last;
};

// The nonzero AC coefficients of a component's blocks in zigzag order, which is all that AC scans look at:
// far fewer than the blocks' 63 each.
struct SparseAC {
  std::vector<std::uint32_t> Start;  // per block, where its coefficients begin; one more at the end
  std::vector<std::uint8_t> Position;
  std::vector<std::uint16_t> Magnitude;
};
SparseAC SparseACOf(const ComponentCoefficients& component);

// The first scans of the AC bands of one component at point transform `al`, one count per band.
std::vector<std::size_t> FirstACScanBytes(const SparseAC& component, int al, std::span<const Band> bands);

// The refinement scan of an AC band from bit `ah` to bit ah - 1.
std::size_t RefineACScanBytes(const SparseAC& component, Band band, int ah);

// The first DC scan of the given components (all of the picture's, interleaved, when there is more than one)
// at point transform `al`; mcuColumns and mcuRows lay out the MCUs of an interleaved scan.
std::size_t FirstDCScanBytes(std::span<const ComponentCoefficients> components, int al, int mcuColumns, int mcuRows);

// The refinement scan of the DC coefficients of the given components, one bit per block.
std::size_t RefineDCScanBytes(std::span<const ComponentCoefficients> components, int mcuColumns, int mcuRows);

}  // namespace tools
