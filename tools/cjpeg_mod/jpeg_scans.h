#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tools {

// A JPEG file cut before each scan: the header up to the end of the frame header (SOFn), then each scan with
// the markers before it (its Huffman tables) and its entropy-coded data. The end marker follows the last.
struct JPEGScans {
  std::string_view Header;
  std::vector<std::string_view> Scans;
};

// Cuts jpeg, which must end with its last scan and the end marker, as a libjpeg encoder writes it.
[[nodiscard]] std::pair<JPEGScans, base::Error> CutAtScans(std::string_view jpeg);

// The file made of header, the scans in the order given and the end marker.
std::string JoinScans(std::string_view header, const std::vector<std::string_view>& scans);

}  // namespace tools
