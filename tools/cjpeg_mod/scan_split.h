#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace tools {

// Progressive encoding spends most of its time in the scans, each a pass of its own over the coefficients
// (two with optimal Huffman tables). Two encoders that write a part of the scans each can run at once, and
// their scans put together in the script's order make the very file one encoder would have written: the
// bytes of a scan, its tables included, depend on the coefficients and that scan alone. The luma AC scans
// go to an encoder of grey pictures, fed the same RGB rows, which keeps a third of the coefficients; its
// scans are the colour encoder's own when their luma blocks line up, as with 1x1 sampling everywhere.
struct ScanSplit {
  std::vector<jpeg_scan_info> ColorScript;  // every DC scan and the chroma AC scans
  std::vector<jpeg_scan_info> LumaScript;   // a DC scan of its own, which is left out, then the luma AC scans
  // For each scan of the whole script in its order: whether the luma encoder writes it, and the scan's place
  // among that encoder's scans.
  std::vector<std::pair<bool, std::size_t>> Order;
};

// Splits a progressive script of a YCbCr picture; nullopt when it has no luma AC scan or nothing else.
std::optional<ScanSplit> SplitLumaScans(std::span<const jpeg_scan_info> script);

}  // namespace tools
