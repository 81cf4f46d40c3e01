/*
 * Parses, builds and prints PNG chunks, and walks a file's chunks in search of colour information.
 * A parsed chunk keeps its four fields as raw bytes, so Bytes only joins them again, while
 * MakePNGChunk computes the length and CRC afresh. Parsing checks lengths only; the checksum is
 * compared when IsValid is called.
 */
#include "img/png_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "img/errors.h"
#include "base/format.h"

namespace img {

namespace {

uint32_t ReadBigEndian32(std::string_view bytes) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[3]));
}

uLong CRC32(uLong crc, std::string_view bytes) {
  // zlib takes lengths as uInt; feed very large data in pieces.
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return crc;
}

uint32_t ChecksumOf(std::string_view typ, std::string_view data) {
  // The type's CRC seeds the data's, which equals one CRC over both joined; the length field stays
  // out of it.
  return static_cast<uint32_t>(CRC32(CRC32(crc32(0, nullptr, 0), typ), data));
}

// Compared byte for byte: a chunk type's letter case carries meaning.
bool IsColorProfileType(std::string_view typ) {
  static constexpr std::array<std::string_view, 3> kTypes = {"sRGB", "gAMA", "iCCP"};
  return std::find(kTypes.begin(), kTypes.end(), typ) != kTypes.end();
}

}  // namespace

bool PNGChunk::IsValid() const {
  // A default-constructed chunk has an empty CRC, too short for ReadBigEndian32, which does no
  // bounds check.
  if (crc_.size() < 4) return false;
  return ChecksumOf(typ_, data_) == ReadBigEndian32(crc_);
}

std::string PNGChunk::Bytes() const {
  std::string wire;
  wire.reserve(dataLength_.size() + typ_.size() + data_.size() + 4);
  wire.append(dataLength_).append(typ_).append(data_).append(crc_);
  return wire;
}

std::string PNGChunk::String() const {
  std::string list = "[";
  for (std::size_t i = 0; i < data_.size(); ++i) {
    if (i) list += ' ';
    list += std::to_string(static_cast<unsigned char>(data_[i]));
  }
  list += ']';
  return base::Format("<%s {%v} %v>", typ_, data_.size(), list);
}

std::pair<PNGChunk, base::Error> ParsePNGChunk(std::string_view raw) {
  if (raw.size() < 4) return {PNGChunk(), ErrorChunkLength};
  // Held in 64 bits so that adding 12 cannot wrap: a declared 0xFFFFFFFF needs 4294967307 bytes
  // and is refused when raw is shorter.
  const uint64_t dataLength = ReadBigEndian32(raw);
  if (dataLength + 12 > raw.size()) return {PNGChunk(), ErrorChunkLength};
  PNGChunk chunk;
  chunk.dataLength_ = std::string(raw.substr(0, 4));
  chunk.typ_ = std::string(raw.substr(4, 4));
  chunk.data_ = std::string(raw.substr(8, dataLength));
  chunk.crc_ = std::string(raw.substr(8 + dataLength, 4));
  return {std::move(chunk), base::Error()};
}

std::string MakePNGChunk(std::string_view type, std::string_view data) {
  std::string wire;
  const auto append32 = [&wire](uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) wire += static_cast<char>(value >> shift);
  };
  append32(static_cast<uint32_t>(data.size()));
  wire.append(type).append(data);
  append32(ChecksumOf(type, data));
  return wire;
}

bool PNGExistColorProfile(std::string_view blob) {
  // The chunks follow the 8-byte signature, which is not examined.
  std::size_t position = 8;
  // The size test comes first because size() - 1 would wrap on an empty blob and let substr start
  // past its end.
  while (blob.size() >= 2 && position < blob.size() - 1) {
    auto [chunk, err] = ParsePNGChunk(blob.substr(position));
    if (err) return false;
    if (IsColorProfileType(chunk.TypeName())) return true;
    // The 12 bytes are length, type and CRC: a chunk at 8 with 13 data bytes puts the next at 33.
    position += chunk.Data().size() + 12;
  }
  return false;
}

}  // namespace img
