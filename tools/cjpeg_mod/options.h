#pragma once

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"

namespace tools {

inline constexpr char kCjpegModUsage[] =
    "usage: cjpeg-mod [-target S] [-optimize] [-quality Q] [-sample HxV[,HxV...]] [-quant-table N] FILE";

// A quantization table in natural (row by row) order, before scaling by the quality.
using QuantTable = std::array<unsigned int, 64>;

// How cjpeg-mod encodes: always progressive, as cjpeg with -progressive and the same other options would.
struct EncodeSettings {
  bool Optimize = false;                      // optimal Huffman tables
  std::optional<int> Quality;                 // 0..100; scales the tables
  std::vector<std::pair<int, int>> Sampling;  // H and V per component, the rest 1x1; empty: defaults
  std::vector<QuantTable> Tables;             // slots 0, 1, ...; empty: libjpeg's own
};

// What cjpeg-mod was asked to do.
struct CjpegModOptions {
  EncodeSettings Settings;        // without tables: those come from QuantTable
  std::optional<int> QuantTable;  // N of tools/cjpeg-quant-table-N.txt
  std::optional<int> Target;      // 50..95: the smallest output that scores at least this
  std::string Input;
};

// Reads the arguments after the program name; an error says what is wrong, for a line before the usage.
[[nodiscard]] std::pair<CjpegModOptions, base::Error> ParseCjpegModOptions(const std::vector<std::string>& args);

}  // namespace tools
