/*
 * Builds a progressive scan script by comparing byte counts from scan_cost.h, with no trial
 * encode. SmallestScript settles whether DC gets a refinement scan, then has BestAC weigh every
 * split at every point transform for each component. The choices then become jpeg_scan_info
 * entries, first scans ahead of the refinements that build on them.
 */
#include "cjpeg_mod/scan_search.h"

#include <array>
#include <cstddef>
#include <limits>

namespace tools {

namespace {

// Where a component's AC coefficients may be split: after coefficient `split`, 63 meaning not at all.
constexpr std::array<int, 5> kLumaSplits = {63, 2, 5, 8, 12};
constexpr std::array<int, 3> kChromaSplits = {63, 2, 5};
constexpr int kLumaDepth = 2;  // bits a first scan may leave to refinements
constexpr int kChromaDepth = 1;

struct ACChoice {
  int Split = 63;
  int Al = 0;
  std::size_t Bytes = std::numeric_limits<std::size_t>::max();
};

ACChoice BestAC(const SparseAC& component, std::span<const int> splits, int depth) {
  std::vector<Band> bands;
  for (int split : splits) {
    if (split == 63) {
      bands.push_back({1, 63});
    } else {
      bands.push_back({1, split});
      bands.push_back({split + 1, 63});
    }
  }
  ACChoice best;
  std::size_t refinements = 0;
  for (int al = 0; al <= depth; ++al) {
    // Carried over from round to round: a first scan at al 2 needs both refinements, 2 to 1 and 1
    // to 0. They cover 1..63 whatever the split, so one sum serves all splits.
    if (al > 0) refinements += RefineACScanBytes(component, {1, 63}, al);
    const std::vector<std::size_t> bytes = FirstACScanBytes(component, al, bands);
    std::size_t b = 0;
    for (int split : splits) {
      // b follows the order the bands were pushed in: splits 63, 2, 5 read bytes[0], bytes[1] +
      // bytes[2], bytes[3] + bytes[4].
      const std::size_t first = split == 63 ? bytes[b++] : bytes[b] + bytes[b + 1];
      if (split != 63) b += 2;
      // A tie keeps the earlier choice, so the lower al and, within it, the unsplit band listed
      // first.
      if (first + refinements < best.Bytes) best = {split, al, first + refinements};
    }
  }
  return best;
}

jpeg_scan_info Scan(int component, int ss, int se, int ah, int al) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = 1;
  scan.component_index[0] = component;
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

jpeg_scan_info DCScan(int components, int ah, int al) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = components;
  for (int c = 0; c < components; ++c) scan.component_index[c] = c;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

}  // namespace

std::vector<jpeg_scan_info> SmallestScript(std::span<const ComponentCoefficients> components, bool ycc, int mcuColumns,
                                           int mcuRows) {
  const int count = static_cast<int>(components.size());
  const bool dcRefined =
      FirstDCScanBytes(components, 1, mcuColumns, mcuRows) + RefineDCScanBytes(components, mcuColumns, mcuRows) <
      FirstDCScanBytes(components, 0, mcuColumns, mcuRows);
  std::vector<ACChoice> choices;
  for (int c = 0; c < count; ++c) {
    const bool chroma = ycc && c > 0;
    const SparseAC sparse = SparseACOf(components[c]);
    choices.push_back(chroma ? BestAC(sparse, kChromaSplits, kChromaDepth) : BestAC(sparse, kLumaSplits, kLumaDepth));
  }

  std::vector<jpeg_scan_info> script = {DCScan(count, 0, dcRefined ? 1 : 0)};
  for (int c = 0; c < count; ++c) {
    script.push_back(Scan(c, 1, choices[c].Split, 0, choices[c].Al));
  }
  for (int c = 0; c < count; ++c) {
    if (choices[c].Split < 63) script.push_back(Scan(c, choices[c].Split + 1, 63, 0, choices[c].Al));
  }
  // A component with Al 2 gets 2 to 1 in the first round and 1 to 0 in the second; one with Al 0
  // gets neither. The luma depth is the larger, so it covers chroma too.
  for (int ah = kLumaDepth; ah > 0; --ah) {
    for (int c = 0; c < count; ++c) {
      if (choices[c].Al >= ah) script.push_back(Scan(c, 1, 63, ah, ah - 1));
    }
  }
  if (dcRefined) script.push_back(DCScan(count, 1, 0));
  return script;
}

}  // namespace tools
