/*
 * Reads a stream from its current position to its end into one string, 64 KiB at a time.
 */
#include <cstdio>
#include <string>

#include "img/decoders.h"

namespace img {

std::pair<std::string, base::Error> ReadStream(std::FILE* file, const char* format) {
  std::string bytes;
  char buffer[64 * 1024];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, n);
  }
  // fread returns 0 at the end and on failure alike; after a failure the bytes already read are
  // dropped.
  if (std::ferror(file)) {
    return {std::string(), base::Error::New(std::string(format) + ": read error")};
  }
  return {std::move(bytes), base::Error()};
}

}  // namespace img
