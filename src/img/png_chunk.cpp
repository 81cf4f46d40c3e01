#include "img/png_chunk.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "util/files.h"
#include "util/format.h"

namespace img {

namespace {

std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

uint32_t ReadBigEndian32(std::string_view bytes) {
  return static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(bytes[3]));
}

uLong Crc32(uLong crc, std::string_view bytes) {
  // zlib takes lengths as uInt; feed very large data in pieces.
  while (!bytes.empty()) {
    const std::size_t piece = std::min<std::size_t>(bytes.size(), 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return crc;
}

uint32_t ChecksumOf(std::string_view typ, std::string_view data) {
  return static_cast<uint32_t>(Crc32(Crc32(crc32(0, nullptr, 0), typ), data));
}

const std::vector<std::string>& colorProfileFields() {
  static const std::vector<std::string> fields = {"sRGB", "gAMA", "iCCP"};
  return fields;
}

}  // namespace

bool PNGChunk::IsValid() const {
  if (crc_.size() < 4) return false;
  return ChecksumOf(typ_, data_) == ReadBigEndian32(crc_);
}

std::string PNGChunk::Bytes() const {
  std::string wire;
  wire.reserve(dataLength_.size() + typ_.size() + data_.size() + 4);
  wire.append(dataLength_).append(typ_).append(data_);
  wire.append(dirty_ ? BigEndian32(ChecksumOf(typ_, data_)) : crc_);
  return wire;
}

std::string PNGChunk::String() const {
  std::string list = "[";
  for (std::size_t i = 0; i < data_.size(); ++i) {
    if (i) list += ' ';
    list += std::to_string(static_cast<unsigned char>(data_[i]));
  }
  list += ']';
  return util::Format("<%s {%v} %v>", typ_, data_.size(), list);
}

util::Error PNGChunk::SetType(std::string_view typ) {
  if (typ.size() > 4) return util::Error::New("type too long");
  if (typ.size() < 4) return util::Error::New("type too short");
  typ_ = std::string(typ);
  dirty_ = true;
  return util::Error();
}

void PNGChunk::SetData(std::string data) {
  data_ = std::move(data);
  dataLength_ = BigEndian32(static_cast<uint32_t>(data_.size()));
  dirty_ = true;
}

void PNGChunk::RefreshCRC() { crc_ = BigEndian32(ChecksumOf(typ_, data_)); }

const std::string& PNGChunk::CRC() {
  if (dirty_) {
    RefreshCRC();
    dirty_ = false;
  }
  return crc_;
}

std::pair<PNGChunk, util::Error> ParsePNGChunk(std::string_view raw) {
  static const util::Error lenError = util::Error::New("LEN ERROR");
  if (raw.size() < 4) return {PNGChunk(), lenError};
  const uint64_t dataLength = ReadBigEndian32(raw);
  if (dataLength + 12 > raw.size()) return {PNGChunk(), lenError};
  PNGChunk chunk;
  chunk.dataLength_ = std::string(raw.substr(0, 4));
  chunk.typ_ = std::string(raw.substr(4, 4));
  chunk.data_ = std::string(raw.substr(8, dataLength));
  chunk.crc_ = std::string(raw.substr(8 + dataLength, 4));
  return {std::move(chunk), util::Error()};
}

bool PNGExistColorProfile(std::string_view blob) {
  // The chunks follow the 8-byte signature, which is not examined.
  std::size_t position = 8;
  while (blob.size() >= 2 && position < blob.size() - 1) {
    auto [chunk, err] = ParsePNGChunk(blob.substr(position));
    if (err) return false;
    if (util::StringInSlice(chunk.TypeName(), colorProfileFields())) return true;
    position += chunk.Data().size() + 12;
  }
  return false;
}

}  // namespace img
