#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/error.h"

namespace tools {

inline constexpr char kCjpegModUsage[] =
    "usage: cjpeg-mod [-optimize] [-quality Q] [-sample HxV[,HxV...]] [-quant-table N] FILE";

// A quantization table in natural (row by row) order, before scaling by the quality.
using QuantTable = std::array<unsigned int, 64>;

// How cjpeg-mod encodes: always progressive, as cjpeg with -progressive and the same other options would.
struct EncodeSettings {
  bool optimize = false;                      // optimal Huffman tables
  std::optional<int> quality;                 // 0..100; scales the tables
  std::vector<std::pair<int, int>> sampling;  // H and V per component, the rest 1x1; empty: defaults
  std::vector<QuantTable> tables;             // slots 0, 1, ...; empty: libjpeg's own
};

// What cjpeg-mod was asked to do.
struct CjpegModOptions {
  EncodeSettings settings;        // without tables: those come from quantTable
  std::optional<int> quantTable;  // N of tools/cjpeg-quant-table-N.txt
  std::string input;
};

// Reads the arguments after the program name; an error says what is wrong, for a line before the usage.
[[nodiscard]] std::pair<CjpegModOptions, util::Error> ParseCjpegModOptions(const std::vector<std::string>& args);

}  // namespace tools
