/*
 * Builds animated PNGs out of still ones. AnimatedPNG cuts each frame's file into chunks with
 * ChunksOf and writes them again under a single header, with the image data of later frames as
 * fdAT chunks. RunIn stands apart and runs shell commands.
 */
#include "img/animation_fixtures.h"

#include <cstdint>
#include <cstdlib>

#include "img/png_fixture.h"

namespace img_testing {

namespace {

std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

struct RawChunk {
  std::string Type;
  std::string Data;
};

std::vector<RawChunk> ChunksOf(const std::string& png) {
  std::vector<RawChunk> chunks;
  // Length, type and CRC take 12 bytes around the data, so a chunk without data still counts; the
  // CRC is skipped unchecked.
  for (size_t at = kPNGSignature.size(); at + 12 <= png.size();) {
    const uint32_t length = static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                            static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]);
    chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
    at += 12 + length;
  }
  return chunks;
}

// The first 8 bytes of IHDR are the frame's width and height. The delay is the fraction 1/10, as
// \12 is octal for 10.
std::string FrameControl(uint32_t sequence, const APNGFrame& frame, const std::string& ihdr) {
  return BigEndian32(sequence) + ihdr.substr(0, 8) + BigEndian32(frame.Left) + BigEndian32(frame.Top) +
         std::string("\0\1\0\12", 4) + static_cast<char>(frame.Dispose) + static_cast<char>(frame.Blend);
}

}  // namespace

bool RunIn(const std::string& folder, const std::string& command) {
  return std::system(("cd '" + folder + "' && " + command).c_str()) == 0;
}

std::string AnimatedPNG(int width, int height, const std::vector<APNGFrame>& frames) {
  std::string out = kPNGSignature;
  // fcTL and fdAT share this count: three frames of one IDAT each give fcTL 0, fcTL 1, fdAT 2,
  // fcTL 3, fdAT 4.
  uint32_t sequence = 0;
  for (size_t index = 0; index < frames.size(); ++index) {
    const std::vector<RawChunk> chunks = ChunksOf(frames[index].PNG);
    if (index == 0) {
      // Bit depth and colour type come from the first frame alone, so the later frames must have
      // the same.
      out += Chunk("IHDR", BigEndian32(width) + BigEndian32(height) + chunks[0].Data.substr(8));
      for (const RawChunk& chunk : chunks) {
        if (chunk.Type == "PLTE" || chunk.Type == "tRNS") out += Chunk(chunk.Type, chunk.Data);
      }
      out += Chunk("acTL", BigEndian32(static_cast<uint32_t>(frames.size())) + BigEndian32(0));
    }
    out += Chunk("fcTL", FrameControl(sequence++, frames[index], chunks[0].Data));
    for (const RawChunk& chunk : chunks) {
      if (chunk.Type != "IDAT") continue;
      out += index == 0 ? Chunk("IDAT", chunk.Data) : Chunk("fdAT", BigEndian32(sequence++) + chunk.Data);
    }
  }
  return out + Chunk("IEND", "");
}

}  // namespace img_testing
