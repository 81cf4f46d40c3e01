#pragma once

#include <gtest/gtest.h>

#include <string>

#include "img/png_chunk.h"

namespace img_testing {

inline const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

// The wire form of a chunk with a correct CRC (IEND's is the well-known AE 42 60 82).
inline std::string Chunk(const std::string& type, const std::string& data) {
  img::PNGChunk chunk;
  EXPECT_FALSE(chunk.SetType(type));
  chunk.SetData(data);
  return chunk.Bytes();
}

}  // namespace img_testing
