#pragma once

#include <cstdio>
#include <string>
#include <utility>

#include <jpeglib.h>

namespace tools {

// A libjpeg destination that collects the compressed bytes in a string, so that nothing is written out
// unless the whole encode succeeds. Running out of memory is a libjpeg error like any other. Belongs to
// one compress object.
class StringDestination {
 public:
  StringDestination();
  StringDestination(const StringDestination&) = delete;
  StringDestination& operator=(const StringDestination&) = delete;

  // For the compress object's dest.
  jpeg_destination_mgr& Manager() { return manager_; }
  // Everything written, complete once jpeg_finish_compress has returned.
  std::string TakeBytes() { return std::move(bytes_); }

 private:
  static void OnStart(j_compress_ptr cinfo);
  static boolean OnFull(j_compress_ptr cinfo);
  static void OnEnd(j_compress_ptr cinfo);
  // Moves the buffered bytes into bytes_; false when memory ran out.
  bool Store(std::size_t count) noexcept;

  jpeg_destination_mgr manager_;  // first, so that libjpeg's pointer to it leads back here
  std::string bytes_;
  JOCTET buffer_[1 << 16];
};

}  // namespace tools
