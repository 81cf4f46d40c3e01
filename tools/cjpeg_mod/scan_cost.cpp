/*
 * Works out how many bytes a progressive scan would take without writing it. The blocks are walked
 * in coding order while Huffman symbols and the raw bits beside them are tallied in a TableUse;
 * optimal code lengths then turn the tally into table and data sizes. AC scans are priced from the
 * SparseAC lists that SparseACOf makes, so the blocks need not be read again for each band or bit
 * position, while DC scans read the blocks directly. An EOBRun stays open from block to block and
 * must be ended before its TableUse is priced.
 */
#include "cjpeg_mod/scan_cost.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "cjpeg_mod/huffman_lengths.h"
#include "cjpeg_mod/zigzag.h"

namespace tools {

namespace {

// Sixteen zeros in a row: run 15 in the high four bits, size 0 in the low ones.
constexpr int kZRL = 0xF0;
// The longest run has size 14 and symbol 0xE0; one block more would need size 15, whose symbol is
// kZRL.
constexpr unsigned kMaxEOBRun = 0x7FFF;
// libjpeg codes an end-of-band run early when the correction bits it holds for it get this many.
constexpr unsigned kMaxHeldBits = 1000 - 64 + 1;

int SizeOf(unsigned magnitude) { return std::bit_width(magnitude); }

// Marker, length, component count, two bytes per component and three for band and bit positions:
// 10 bytes for one component.
std::size_t SOSBytes(int components) { return 2 + 2 + 1 + 2 * static_cast<std::size_t>(components) + 3; }

// Symbols of one Huffman table and the bits that go with them uncoded.
struct TableUse {
  SymbolCounts Counts{};
  std::uint64_t ExtraBits = 0;

  // Returns the size of the table segment but adds the data bits to `bits`, so a scan with several
  // tables rounds up to whole bytes just once.
  std::size_t TableBytes(std::uint64_t& bits) const {
    const CodeLengths lengths = OptimalCodeLengths(Counts);
    bits += CodedBits(Counts, lengths) + ExtraBits;
    return static_cast<std::size_t>(TableSegmentBytes(lengths));
  }
};

// A scan of one AC table: headers plus data.
std::size_t ACScanBytes(const TableUse& use) {
  std::uint64_t bits = 0;
  const std::size_t table = use.TableBytes(bits);
  return SOSBytes(1) + table + (bits + 7) / 8;
}

// Runs of blocks with nothing (more) to code in a band, coded as one symbol when they end.
struct EOBRun {
  unsigned Blocks = 0;
  unsigned HeldBits = 0;  // correction bits sent with the run

  // A run of 5 blocks has size 2: symbol 0x20, then two raw bits for the 1 above 4. Without an
  // open run this does nothing, so callers need not check.
  void End(TableUse& use) {
    if (Blocks == 0) return;
    const int size = SizeOf(Blocks) - 1;
    ++use.Counts[size << 4];
    use.ExtraBits += static_cast<unsigned>(size) + HeldBits;
    Blocks = 0;
    HeldBits = 0;
  }
};

template <class Visit>
void ForEachBlock(const ComponentCoefficients& component, Visit&& visit) {
  for (int row = 0; row < component.HeightInBlocks; ++row) {
    for (int column = 0; column < component.WidthInBlocks; ++column) visit(component.Rows[row][column]);
  }
}

// Blocks of an interleaved (or one component's) DC scan in coding order, with the component's index in the
// scan; dummy blocks past the covered ones come as nullptr.
template <class Visit>
void ForEachDCBlock(std::span<const ComponentCoefficients> components, int mcuColumns, int mcuRows, Visit&& visit) {
  // A scan of one component has no MCU padding: it covers just the component's own blocks and
  // ignores the MCU counts.
  if (components.size() == 1) {
    ForEachBlock(components[0], [&](const JCOEF* block) { visit(0, block); });
    return;
  }
  for (int mcuRow = 0; mcuRow < mcuRows; ++mcuRow) {
    for (int mcuColumn = 0; mcuColumn < mcuColumns; ++mcuColumn) {
      for (std::size_t c = 0; c < components.size(); ++c) {
        const ComponentCoefficients& comp = components[c];
        for (int y = 0; y < comp.VSampling; ++y) {
          for (int x = 0; x < comp.HSampling; ++x) {
            const int row = mcuRow * comp.VSampling + y;
            const int column = mcuColumn * comp.HSampling + x;
            // With HSampling 2, a component 5 blocks wide fills 3 MCU columns, and its column 5 is
            // a dummy.
            const bool real = row < comp.HeightInBlocks && column < comp.WidthInBlocks;
            visit(c, real ? static_cast<const JCOEF*>(comp.Rows[row][column]) : nullptr);
          }
        }
      }
    }
  }
}

}  // namespace

// Block b owns the entries from Start[b] up to Start[b + 1]; the extra Start at the end closes the
// last block, and a block without AC has two equal ones. Positions rise within a block, which lets
// the cost loops stop at the first one past a band. Signs are dropped because they don't change a
// code's size.
SparseAC SparseACOf(const ComponentCoefficients& component) {
  SparseAC sparse;
  sparse.Start.reserve(static_cast<std::size_t>(component.WidthInBlocks) * component.HeightInBlocks + 1);
  ForEachBlock(component, [&](const JCOEF* block) {
    sparse.Start.push_back(static_cast<std::uint32_t>(sparse.Position.size()));
    for (int k = 1; k < 64; ++k) {
      const int value = block[kNaturalOrder[k]];
      if (value == 0) continue;
      sparse.Position.push_back(static_cast<std::uint8_t>(k));
      sparse.Magnitude.push_back(static_cast<std::uint16_t>(std::abs(value)));
    }
  });
  sparse.Start.push_back(static_cast<std::uint32_t>(sparse.Position.size()));
  return sparse;
}

// Prices all bands in one walk over the blocks, each with its own tally and run; the results
// follow the order of `bands`.
std::vector<std::size_t> FirstACScanBytes(const SparseAC& component, int al, std::span<const Band> bands) {
  std::vector<TableUse> uses(bands.size());
  std::vector<EOBRun> runs(bands.size());
  for (std::size_t block = 0; block + 1 < component.Start.size(); ++block) {
    const std::uint32_t begin = component.Start[block];
    const std::uint32_t end = component.Start[block + 1];
    for (std::size_t b = 0; b < bands.size(); ++b) {
      TableUse& use = uses[b];
      EOBRun& eob = runs[b];
      int previous = bands[b].First - 1;  // the last coefficient coded
      for (std::uint32_t i = begin; i < end; ++i) {
        const int k = component.Position[i];
        if (k < bands[b].First) continue;
        if (k > bands[b].Last) break;
        // Shifting the magnitude rounds toward zero: at al 1, both 1 and -1 vanish and count as
        // zeros of the next run.
        const unsigned value = component.Magnitude[i] >> al;
        if (value == 0) continue;
        // The run of earlier blocks precedes this coefficient in the stream, so it has to end
        // first.
        eob.End(use);
        const int run = k - previous - 1;
        // 35 zeros before a value of size 2 cost two kZRL, then symbol 0x32 for the 3 left over.
        use.Counts[kZRL] += static_cast<unsigned>(run >> 4);
        const int size = SizeOf(value);
        ++use.Counts[(run & 15) << 4 | size];
        use.ExtraBits += static_cast<unsigned>(size);
        previous = k;
      }
      // A block coded up to the band's last position needs no end-of-band; any other, empty ones
      // included, joins the run.
      if (previous < bands[b].Last && ++eob.Blocks == kMaxEOBRun) eob.End(use);
    }
  }
  std::vector<std::size_t> bytes;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    runs[b].End(uses[b]);
    bytes.push_back(ACScanBytes(uses[b]));
  }
  return bytes;
}

std::size_t RefineACScanBytes(const SparseAC& component, Band band, int ah) {
  const int al = ah - 1;
  TableUse use;
  EOBRun eob;
  for (std::size_t block = 0; block + 1 < component.Start.size(); ++block) {
    const std::uint32_t begin = component.Start[block];
    const std::uint32_t end = component.Start[block + 1];
    int last = 0;  // the last coefficient that becomes nonzero in this scan
    for (std::uint32_t i = begin; i < end; ++i) {
      const int k = component.Position[i];
      // Exactly 1 after the shift means the top bit arrives in this scan; a larger value was
      // nonzero already and gets only a correction bit.
      if (k >= band.First && k <= band.Last && (component.Magnitude[i] >> al) == 1) last = k;
    }
    int run = 0;        // coefficients still zero since the last symbol
    unsigned held = 0;  // correction bits of coefficients that were nonzero before, sent with the next symbol
    int previous = band.First - 1;
    for (std::uint32_t i = begin; i < end; ++i) {
      const int k = component.Position[i];
      if (k < band.First) continue;
      if (k > band.Last) break;
      const unsigned value = component.Magnitude[i] >> al;
      if (value == 0) continue;
      run += k - previous - 1;
      previous = k;
      // Past `last` no kZRL is needed, since the end-of-band covers the remaining zeros.
      while (run > 15 && k <= last) {
        eob.End(use);
        ++use.Counts[kZRL];
        use.ExtraBits += held;
        held = 0;
        run -= 16;
      }
      if (value > 1) {
        ++held;
        // `run` is kept: coefficients that were nonzero before are passed over and don't break a
        // run of zeros.
        continue;
      }
      eob.End(use);
      ++use.Counts[(run << 4) | 1];
      // One bit for the sign, as a new coefficient here is always 1 or -1, plus the corrections
      // waiting for a symbol.
      use.ExtraBits += 1 + held;
      held = 0;
      run = 0;
    }
    run += band.Last - previous;
    // Held corrections need an end-of-band to carry them even when no zeros are left.
    if (run > 0 || held > 0) {
      ++eob.Blocks;
      eob.HeldBits += held;
      if (eob.Blocks == kMaxEOBRun || eob.HeldBits > kMaxHeldBits) eob.End(use);
    }
  }
  eob.End(use);
  return ACScanBytes(use);
}

std::size_t FirstDCScanBytes(std::span<const ComponentCoefficients> components, int al, int mcuColumns, int mcuRows) {
  std::array<TableUse, NUM_HUFF_TBLS> uses;
  std::vector<int> last(components.size(), 0);
  ForEachDCBlock(components, mcuColumns, mcuRows, [&](std::size_t c, const JCOEF* block) {
    // A dummy block repeats the DC before it.
    const int value = block ? block[0] >> al : last[c];
    // Each component predicts from its own previous DC, starting at 0: 10 and then 13 code
    // differences of size 4 and 2. A dummy block gives size 0, yet still costs a symbol.
    const int size = SizeOf(static_cast<unsigned>(std::abs(value - last[c])));
    TableUse& use = uses[components[c].DCTable];
    ++use.Counts[size];
    use.ExtraBits += static_cast<unsigned>(size);
    last[c] = value;
  });
  std::uint64_t bits = 0;
  std::size_t bytes = SOSBytes(static_cast<int>(components.size()));
  std::array<bool, NUM_HUFF_TBLS> used{};
  // Components that share a table pool their symbols in it, so its segment is counted once.
  for (const ComponentCoefficients& comp : components) used[comp.DCTable] = true;
  for (int t = 0; t < NUM_HUFF_TBLS; ++t) {
    if (used[t]) bytes += uses[t].TableBytes(bits);
  }
  return bytes + (bits + 7) / 8;
}

// Each block, dummies included, sends one uncoded bit, so there is no table: 65 blocks take 9
// bytes after the header.
std::size_t RefineDCScanBytes(std::span<const ComponentCoefficients> components, int mcuColumns, int mcuRows) {
  std::uint64_t bits = 0;
  ForEachDCBlock(components, mcuColumns, mcuRows, [&](std::size_t, const JCOEF*) { ++bits; });
  return SOSBytes(static_cast<int>(components.size())) + (bits + 7) / 8;
}

}  // namespace tools
