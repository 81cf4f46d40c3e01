/*
 * Cuts a socket's byte stream into frame headers and unmasked payloads. Both reads call Fill,
 * which tops up the buffer until the unread bytes, begin_ up to end_, suffice, then move begin_
 * past what they took. ReadPayload must follow ReadHeader with the same header, or payload bytes
 * would be decoded as a header.
 */
#include "http/websocket_frame_reader.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <string_view>

namespace http::websocket {

namespace {

constexpr std::size_t kChunk = 16 * 1024;

util::Error ReadError(const boost::system::error_code& ec) {
  if (ec == boost::asio::error::eof) return ErrorEOF();
  return util::Error::New(ec.message());
}

}  // namespace

FrameReader::FrameReader(boost::asio::ip::tcp::socket& socket, const std::string& alreadyRead)
    : socket_(socket), buffer_(alreadyRead.begin(), alreadyRead.end()), end_(alreadyRead.size()) {}

util::Error FrameReader::ReadHeader(FrameHeader& header) {
  if (util::Error err = Fill(2)) return err;
  // The second byte tells how many header bytes remain; begin_ stays put until all have arrived.
  const std::size_t size = 2 + HeaderTail(static_cast<std::uint8_t>(buffer_[begin_ + 1]));
  if (util::Error err = Fill(size)) return err;
  header = DecodeHeader(std::string_view(buffer_.data() + begin_, size));
  begin_ += size;
  return {};
}

util::Error FrameReader::ReadPayload(const FrameHeader& header, std::string& payload) {
  const auto length = static_cast<std::size_t>(header.length);
  // Fill allocates room for the whole length, so the caller must bound it first, as
  // Connection::Receive does.
  if (util::Error err = Fill(length)) return err;
  payload.assign(buffer_.data() + begin_, length);
  begin_ += length;
  Unmask(payload, header.mask);
  if (begin_ == end_ && buffer_.size() > kChunk) {
    buffer_ = std::vector<char>(kChunk);  // let a large frame's memory go
    begin_ = end_ = 0;
  }
  return {};
}

util::Error FrameReader::Fill(std::size_t n) {
  if (end_ - begin_ >= n) return {};
  std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(begin_), buffer_.begin() + static_cast<std::ptrdiff_t>(end_),
            buffer_.begin());
  end_ -= begin_;
  begin_ = 0;
  buffer_.resize(std::max({buffer_.size(), n, kChunk}));
  // One read may bring fewer than n bytes or reach into later frames; the surplus stays buffered.
  while (end_ < n) {
    boost::system::error_code ec;
    end_ += socket_.read_some(boost::asio::buffer(buffer_.data() + end_, buffer_.size() - end_), ec);
    if (ec) return ReadError(ec);
  }
  return {};
}

}  // namespace http::websocket
