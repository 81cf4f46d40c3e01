#pragma once

#include <csetjmp>
#include <cstdio>
#include <string_view>

#include <jpeglib.h>

// libjpeg decoding for the tools. Not shared between threads.
namespace tools {

// libjpeg's error manager for the tools. An error and a warning alike end the work: libjpeg warns about
// damaged data, and a damaged photo must not be written out as if it were whole. Either ends in a longjmp
// to `jump`, set by a setjmp in a frame that, like every frame the jump skips, holds no object with a
// destructor; `message` then says what went wrong.
struct JPEGErrors {
  JPEGErrors();
  JPEGErrors(const JPEGErrors&) = delete;
  JPEGErrors& operator=(const JPEGErrors&) = delete;

  jpeg_error_mgr Base;  // first, so that libjpeg's pointer to it leads back here
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
};

// A JPEG in memory to be decoded, which keeps every APPn and COM marker before the image data in
// cinfo.marker_list, in file order. The bytes must outlive the reader. ReadHeader and every libjpeg call
// after it run under a setjmp on errors.jump.
class JPEGReader {
 public:
  explicit JPEGReader(std::string_view bytes);
  ~JPEGReader();
  JPEGReader(const JPEGReader&) = delete;
  JPEGReader& operator=(const JPEGReader&) = delete;

  // Reads everything up to the image data: the frame's size and colour space, and the markers.
  void ReadHeader();

  JPEGErrors Errors;
  jpeg_decompress_struct Cinfo = {};

 private:
  std::string_view bytes_;
};

// Runs step(state) with libjpeg's errors caught through `errors`: false, with errors.message set, when one
// was raised. Neither step nor anything it calls may hold an object with a destructor across a libjpeg call.
template <class State>
bool RunGuarded(JPEGErrors& errors, void (*step)(State&), State& state) {
  if (setjmp(errors.Jump)) {
    return false;
  }
  step(state);
  return true;
}

}  // namespace tools
