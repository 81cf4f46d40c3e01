#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// WebSocket frame layout: the header fields and the encoding of the frames a server sends. Pure
// functions; safe from any thread.
namespace http::websocket {

enum class Opcode : std::uint8_t {
  Continuation = 0x0,
  Text = 0x1,
  Binary = 0x2,
  Close = 0x8,
  Ping = 0x9,
  Pong = 0xA,
};

// The largest payload a received frame may announce.
constexpr std::uint64_t kMaxPayloadLength = 32u << 20;
// Control frames carry at most this many payload bytes.
constexpr std::size_t kMaxControlPayload = 125;

struct FrameHeader {
  websocket::Opcode Opcode = websocket::Opcode::Continuation;
  bool Masked = false;
  std::uint64_t Length = 0;
  std::array<std::uint8_t, 4> Mask{};
};

// How many header bytes follow the first two, from the second byte (extended length and mask key).
std::size_t HeaderTail(std::uint8_t second);
// Decodes a whole header: the first two bytes followed by HeaderTail of them.
FrameHeader DecodeHeader(std::string_view bytes);
// Undoes the client's masking in place.
void Unmask(std::string& payload, const std::array<std::uint8_t, 4>& mask);

// One unmasked frame with FIN set: header with the shortest length field, then the payload.
std::string EncodeFrame(Opcode opcode, std::string_view payload);

// Close frame statuses: the server is going away; the peer broke the protocol.
constexpr std::uint16_t kGoingAway = 1001;
constexpr std::uint16_t kProtocolError = 1002;

// A close frame carrying status.
std::string CloseFrame(std::uint16_t status);

}  // namespace http::websocket
