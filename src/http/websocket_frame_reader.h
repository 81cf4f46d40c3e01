#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "http/websocket_frame.h"
#include "util/error.h"

namespace http::websocket {

// Reads the frames a client sends: first the bytes already read past the handshake, then the socket,
// through a buffer so a small frame costs one read. Used by one thread at a time.
class FrameReader {
 public:
  FrameReader(boost::asio::ip::tcp::socket& socket, const std::string& alreadyRead);

  // The next frame's header. Fails with ErrorEOF when the peer closed, else with the system's text.
  util::Error ReadHeader(FrameHeader& header);
  // The payload the header announced, unmasked.
  util::Error ReadPayload(const FrameHeader& header, std::string& payload);

 private:
  // Makes the buffer hold at least n unread bytes.
  util::Error Fill(std::size_t n);

  boost::asio::ip::tcp::socket& socket_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last byte read
};

}  // namespace http::websocket
