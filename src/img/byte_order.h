#pragma once

#include <cstdint>
#include <string_view>

namespace img {

// The unsigned integer stored in `bytes` (at most eight of them), most significant byte first.
inline uint64_t BigEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (const char byte : bytes) {
    value = value << 8 | static_cast<uint8_t>(byte);
  }
  return value;
}

// The same, least significant byte first.
inline uint64_t LittleEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) {
    value = value << 8 | static_cast<uint8_t>(*byte);
  }
  return value;
}

}  // namespace img
