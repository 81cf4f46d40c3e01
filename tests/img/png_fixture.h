#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

namespace img_testing {

inline const std::string kPNGSignature = "\x89PNG\r\n\x1a\n";

// The wire form of a chunk with a correct CRC (IEND's is the well-known AE 42 60 82).
inline std::string Chunk(const std::string& type, const std::string& data) {
  const auto bigEndian = [](uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  const std::string typeAndData = type + data;
  const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(typeAndData.data()),
                          static_cast<uInt>(typeAndData.size()));
  return bigEndian(static_cast<uint32_t>(data.size())) + typeAndData + bigEndian(static_cast<uint32_t>(crc));
}

}  // namespace img_testing
