#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "util/error.h"

namespace img {

// One PNG chunk in memory, its fields kept in wire form (big-endian length and CRC). The checksum is
// CRC-32 over the type and the data; `dirty` says that one of them changed since it was computed.
// Not shared between threads.
class PNGChunk {
 public:
  std::string TypeName() const { return typ_; }
  const std::string& Data() const { return data_; }
  bool IsDirty() const { return dirty_; }
  // The chunk's size on the wire: the data plus length, type and CRC fields.
  uint32_t Length() const { return static_cast<uint32_t>(data_.size() + 12); }
  // True when the stored CRC matches the type and data; `dirty` plays no part.
  bool IsValid() const;
  // The wire form, with a fresh checksum when dirty; the chunk itself is left unchanged.
  std::string Bytes() const;
  // "<TYPE {n} [b0 b1 ...]>".
  std::string String() const;

  // Exactly four bytes; "type too long" or "type too short" otherwise, leaving the chunk unchanged.
  util::Error SetType(std::string_view typ);
  void SetData(std::string data);
  // Recomputes the CRC without touching `dirty`.
  void RefreshCRC();
  // The CRC, recomputed first when dirty.
  const std::string& CRC();

 private:
  friend std::pair<PNGChunk, util::Error> ParsePNGChunk(std::string_view raw);

  std::string dataLength_;
  std::string data_;
  std::string crc_;
  std::string typ_;
  bool dirty_ = false;
};

// Reads the chunk at the start of raw; "LEN ERROR" when raw is too short to hold it.
[[nodiscard]] std::pair<PNGChunk, util::Error> ParsePNGChunk(std::string_view raw);

// True when the PNG file in blob holds an "sRGB", "gAMA" or "iCCP" chunk before its first unreadable
// chunk.
bool PNGExistColorProfile(std::string_view blob);

}  // namespace img
