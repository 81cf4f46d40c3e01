#include "cjpeg_mod/scan_split.h"

#include <algorithm>

namespace tools {

namespace {

bool IsLumaAc(const jpeg_scan_info& scan) { return scan.Ss > 0 && scan.component_index[0] == 0; }

// The first DC scan for the luma encoder alone: libjpeg takes no AC scan of a component before its DC.
jpeg_scan_info LumaDc(const jpeg_scan_info& dc) {
  jpeg_scan_info scan = dc;
  scan.comps_in_scan = 1;
  scan.component_index[0] = 0;
  return scan;
}

}  // namespace

std::optional<ScanSplit> SplitLumaScans(std::span<const jpeg_scan_info> script) {
  ScanSplit split;
  for (const jpeg_scan_info& scan : script) {
    const bool luma = IsLumaAc(scan);
    if (split.LumaScript.empty() && scan.Ss == 0 && scan.Ah == 0) split.LumaScript.push_back(LumaDc(scan));
    std::vector<jpeg_scan_info>& target = luma ? split.LumaScript : split.ColorScript;
    split.Order.emplace_back(luma, target.size());
    target.push_back(scan);
  }
  const bool lumaAc = split.LumaScript.size() > 1;
  const bool chromaAc = std::any_of(split.ColorScript.begin(), split.ColorScript.end(),
                                    [](const jpeg_scan_info& scan) { return scan.Ss > 0; });
  if (!lumaAc || !chromaAc) return std::nullopt;
  return split;
}

}  // namespace tools
