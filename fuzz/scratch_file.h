#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// For the targets whose reader takes a path: each input is written to one scratch file of this process,
// made once with the given name pattern ("/tmp/zorv-NAME-fuzz-XXXXXX"), whose path comes back.
inline const std::string& WriteScratchFile(const char* pattern, const uint8_t* data, size_t size) {
  static const std::string kPath = [pattern] {
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
    close(fd);
    return name;
  }();
  std::FILE* file = std::fopen(kPath.c_str(), "wb");
  if (!file) {
    std::abort();
  }
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  return kPath;
}
