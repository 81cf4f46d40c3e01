#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

// The orientation tag (0x0112) in the first directory of an EXIF block (the TIFF structure after
// "Exif\0\0"): where its value sits and what it says, 1 to 8.
struct EXIFOrientation {
  std::size_t Offset = 0;  // of the 16-bit value within the block
  bool BigEndian = false;
  int Value = 1;
};

// nullopt when the block has no such tag, or a damaged one, or a value outside 1 to 8.
std::optional<EXIFOrientation> FindEXIFOrientation(std::string_view exif);

// Writes value over the tag's value in place; `where` comes from FindEXIFOrientation on this block.
void SetEXIFOrientation(std::string& exif, const EXIFOrientation& where, int value);

}  // namespace tools
