#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "img/errors.h"
#include "base/error.h"

namespace img {

// One PNG chunk read from a file, its fields kept in wire form (big-endian length and CRC). The checksum
// is CRC-32 over the type and the data. Not shared between threads.
class PNGChunk {
 public:
  std::string TypeName() const { return typ_; }
  const std::string& Data() const { return data_; }
  // The chunk's size on the wire: the data plus length, type and CRC fields.
  uint32_t Length() const { return static_cast<uint32_t>(data_.size() + 12); }
  // True when the stored CRC matches the type and data.
  bool IsValid() const;
  // The wire form, the very bytes the chunk was read from.
  std::string Bytes() const;
  // "<TYPE {n} [b0 b1 ...]>".
  std::string String() const;
  // The CRC as stored, four big-endian bytes.
  const std::string& CRC() const { return crc_; }

 private:
  friend std::pair<PNGChunk, base::Error> ParsePNGChunk(std::string_view raw);

  std::string dataLength_;
  std::string data_;
  std::string crc_;
  std::string typ_;
};

// Reads the chunk at the start of raw; ErrorChunkLength when raw is too short to hold it.
[[nodiscard]] std::pair<PNGChunk, base::Error> ParsePNGChunk(std::string_view raw);

// The wire form of a chunk of `type` holding `data`, with its CRC.
std::string MakePNGChunk(std::string_view type, std::string_view data);

// True when the PNG file in blob holds an "sRGB", "gAMA" or "iCCP" chunk before its first unreadable
// chunk.
bool PNGExistColorProfile(std::string_view blob);

}  // namespace img
