// Makes one thumbnail, as the server does on the first request for it: thumbnail_driver IN OUT.PNG.
// With --baseline it only starts and stops, so its peak memory is what the process costs on its own.
#include <cstdio>
#include <string>

#include "img/thumbnail.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--baseline") {
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: thumbnail_driver IN OUT.png | --baseline\n");
    return 2;
  }
  auto [image, error] = img::MakeThumbnail(argv[1]);
  if (error) {
    std::fprintf(stderr, "%s\n", error.Message().c_str());
    return 1;
  }
  auto [bytes, encode_error] = img::PNGImageToBytes(image);
  if (encode_error) {
    std::fprintf(stderr, "%s\n", encode_error.Message().c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
