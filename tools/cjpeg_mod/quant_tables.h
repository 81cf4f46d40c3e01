#pragma once

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "cjpeg_mod/options.h"
#include "base/error.h"

// The quantization tables that cjpeg-mod's -quant-table N names: the text of tools/cjpeg-quant-table-N.txt,
// built into the program, in the format of cjpeg's -qtables file.
namespace tools {

struct BuiltInQuantTables {
  int Number;             // N
  std::string_view Text;  // the file's content
};

// Every tools/cjpeg-quant-table-N.txt as it was when the program was built (generated at configure time).
std::span<const BuiltInQuantTables> AllBuiltInQuantTables();

// Reads cjpeg's -qtables text: decimal numbers separated by white space, '#' starting a comment that runs
// to the end of its line, 64 numbers to a table in natural order, one to four tables.
[[nodiscard]] std::pair<std::vector<QuantTable>, base::Error> ParseQuantTables(std::string_view text);

}  // namespace tools
