/*
 * Translates between WebSocket frames and bytes without keeping state. A reader passes the second
 * byte to HeaderTail to learn the header's size, decodes the header once that many bytes are
 * there, then unmasks the payload. Outgoing frames are built whole in one string.
 */
#include "http/websocket/frame.h"

namespace http::websocket {

namespace {

constexpr std::uint8_t kFin = 0x80;
constexpr std::uint8_t kMaskBit = 0x80;
constexpr std::uint8_t kLength16 = 126;
constexpr std::uint8_t kLength64 = 127;

std::size_t LengthFieldSize(std::uint8_t second) {
  switch (second & 0x7f) {
    case kLength16: return 2;
    case kLength64: return 8;
    default: return 0;
  }
}

std::uint64_t BigEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (char c : bytes) value = (value << 8) | static_cast<std::uint8_t>(c);
  return value;
}

void AppendBigEndian(std::string& out, std::uint64_t value, int size) {
  for (int shift = 8 * (size - 1); shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xff);
}

}  // namespace

// For a second byte of 0xFE the mask bit is set and the length code is 126, so 2 length bytes and
// 4 key bytes follow.
std::size_t HeaderTail(std::uint8_t second) { return LengthFieldSize(second) + ((second & kMaskBit) ? 4 : 0); }

// The caller must supply the whole header, as the indexing here is unchecked.
FrameHeader DecodeHeader(std::string_view bytes) {
  const auto first = static_cast<std::uint8_t>(bytes[0]);
  const auto second = static_cast<std::uint8_t>(bytes[1]);
  FrameHeader header;
  header.Opcode = static_cast<Opcode>(first & 0x0f);
  header.Masked = (second & kMaskBit) != 0;
  const std::size_t lengthSize = LengthFieldSize(second);
  header.Length = lengthSize == 0 ? (second & 0x7f) : BigEndian(bytes.substr(2, lengthSize));
  if (header.Masked) {
    for (std::size_t i = 0; i < 4; ++i) header.Mask[i] = static_cast<std::uint8_t>(bytes[2 + lengthSize + i]);
  }
  return header;
}

void Unmask(std::string& payload, const std::array<std::uint8_t, 4>& mask) {
  // The key restarts at index 0, so payload must begin at the frame's first payload byte.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
}

std::string EncodeFrame(Opcode opcode, std::string_view payload) {
  std::string frame;
  // Ten bytes cover the longest unmasked header: two fixed and eight of length.
  frame.reserve(payload.size() + 10);
  frame += static_cast<char>(kFin | static_cast<std::uint8_t>(opcode));
  // Lengths up to 125 fit the second byte itself; 126 is written as 7E 00 7E.
  if (payload.size() < kLength16) {
    frame += static_cast<char>(payload.size());
  } else if (payload.size() <= 0xffff) {
    frame += static_cast<char>(kLength16);
    AppendBigEndian(frame, payload.size(), 2);
  } else {
    frame += static_cast<char>(kLength64);
    AppendBigEndian(frame, payload.size(), 8);
  }
  frame += payload;
  return frame;
}

std::string CloseFrame(std::uint16_t status) {
  std::string payload;
  // Status 1001 becomes 03 E9, making the whole frame 88 02 03 E9.
  AppendBigEndian(payload, status, 2);
  return EncodeFrame(Opcode::Close, payload);
}

}  // namespace http::websocket
