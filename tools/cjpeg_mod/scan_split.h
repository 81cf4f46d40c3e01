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
// bytes of a scan, its tables included, depend on the coefficients and that scan alone.
struct ScanSplit {
  std::vector<jpeg_scan_info> scripts[2];  // the scans that each encoder writes
  // For each scan of the whole script in its order: the encoder that writes it and the scan's place among
  // that encoder's scans.
  std::vector<std::pair<int, std::size_t>> order;
};

// Splits a progressive script by component: every DC scan and the AC scans of the first components, about
// half of all AC scans, go to encoder 0; the other AC scans to encoder 1. Encoder 1 writes the first DC scans
// as well, since libjpeg takes no AC scan of a component before its DC, but those copies are not used.
// nullopt when one component has every AC scan, as for grey.
std::optional<ScanSplit> SplitScans(std::span<const jpeg_scan_info> script);

}  // namespace tools
