/*
 * Serves reads from a buffer over a C stream and turns long skips into seeks. offset_ is the
 * reader's place in the file, while position_ and filled_ bound the unread part of the buffer, so
 * the stream itself stands filled_ - position_ bytes ahead of offset_. A successful move advances
 * both sides together.
 */
#include "img/byte_reader.h"

#include <algorithm>
#include <cstring>

namespace img {

namespace {

constexpr size_t kBufferSize = 64 * 1024;
// std::fseek takes a long, which holds 32 bits on some systems: long runs are skipped in steps.
constexpr uint64_t kSeekStep = 1u << 30;

}  // namespace

ByteReader::ByteReader(std::FILE* file, uint64_t size) : file_(file), size_(size), buffer_(kBufferSize) {}

bool ByteReader::Fill() {
  if (position_ < filled_) {
    return true;
  }
  position_ = 0;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return filled_ > 0;
}

bool ByteReader::Read(size_t n, std::string& out) {
  if (n > Left()) {
    return false;
  }
  out.resize(n);
  size_t done = 0;
  while (done < n) {
    if (!Fill()) {
      return false;
    }
    const size_t piece = std::min(n - done, filled_ - position_);
    std::memcpy(&out[done], &buffer_[position_], piece);
    position_ += piece;
    done += piece;
  }
  offset_ += n;
  return true;
}

bool ByteReader::Skip(uint64_t n) {
  if (n > Left()) {
    return false;
  }
  offset_ += n;
  const uint64_t buffered = filled_ - position_;
  if (n <= buffered) {
    position_ += n;
    return true;
  }
  // The stream already stands past the buffered bytes, so only the rest is sought: with 100 bytes
  // buffered, Skip(1000) drops those and seeks 900 further. The emptied buffer makes the next Fill
  // read from the new place.
  n -= buffered;
  position_ = filled_ = 0;
  while (n > 0) {
    const uint64_t step = std::min(n, kSeekStep);
    if (std::fseek(file_, static_cast<long>(step), SEEK_CUR) != 0) {
      return false;
    }
    n -= step;
  }
  return true;
}

bool ByteReader::SkipTo(uint8_t byte) {
  while (Left() > 0 && Fill()) {
    const char* from = &buffer_[position_];
    // Bounded by Left() too, as the buffer may hold bytes beyond size_.
    const size_t length = std::min<uint64_t>(filled_ - position_, Left());
    if (const void* found = std::memchr(from, byte, length)) {
      const size_t skipped = static_cast<const char*>(found) - from;
      position_ += skipped;
      offset_ += skipped;
      return true;
    }
    position_ += length;
    offset_ += length;
  }
  return false;
}

}  // namespace img
