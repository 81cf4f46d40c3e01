#include "cjpeg_mod/scan_split.h"

#include <map>

namespace tools {

namespace {

bool IsDc(const jpeg_scan_info& scan) { return scan.Ss == 0; }

// The components whose AC scans encoder 0 writes: from the first on, until it has half of the AC scans.
std::vector<bool> FirstEncoderComponents(std::span<const jpeg_scan_info> script) {
  std::map<int, int> acScans;  // per component, in component order
  int total = 0;
  for (const jpeg_scan_info& scan : script) {
    if (IsDc(scan)) continue;
    ++acScans[scan.component_index[0]];  // an AC scan has one component
    ++total;
  }
  std::vector<bool> first(MAX_COMPONENTS, false);
  int taken = 0;
  for (const auto& [component, count] : acScans) {
    if (2 * taken >= total) break;
    first[component] = true;
    taken += count;
  }
  return first;
}

}  // namespace

std::optional<ScanSplit> SplitScans(std::span<const jpeg_scan_info> script) {
  const std::vector<bool> first = FirstEncoderComponents(script);
  ScanSplit split;
  bool secondWritesAc = false;
  for (const jpeg_scan_info& scan : script) {
    const bool dc = IsDc(scan);
    const int encoder = dc || first[scan.component_index[0]] ? 0 : 1;
    if (dc && scan.Ah == 0) split.scripts[1].push_back(scan);  // the copy that is not used
    split.order.emplace_back(encoder, split.scripts[encoder].size());
    split.scripts[encoder].push_back(scan);
    secondWritesAc = secondWritesAc || encoder == 1;
  }
  if (!secondWritesAc) return std::nullopt;
  return split;
}

}  // namespace tools
