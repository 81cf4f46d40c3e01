#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace img {

// Walks a file's structure front to back: fields are read through a buffer of its own, long runs of
// data are skipped by seeking past them. Knows the file's size, so nothing is read or skipped past its
// end. One thread.
class ByteReader {
 public:
  ByteReader(std::FILE* file, uint64_t size);

  uint64_t Offset() const { return offset_; }
  uint64_t Left() const { return size_ - offset_; }

  // The next n bytes into out; false when the file ends first.
  [[nodiscard]] bool Read(size_t n, std::string& out);
  // Moves n bytes on; false when that is past the end.
  [[nodiscard]] bool Skip(uint64_t n);
  // Moves on up to the next `byte`, which is then the next byte read; false when none is left.
  [[nodiscard]] bool SkipTo(uint8_t byte);

 private:
  // Fills the buffer from the file when it is used up; false at the end of the file.
  bool Fill();

  std::FILE* file_;
  uint64_t size_;
  uint64_t offset_ = 0;
  std::vector<char> buffer_;
  size_t position_ = 0;  // in buffer_
  size_t filled_ = 0;
};

}  // namespace img
