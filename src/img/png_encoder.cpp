// PNG encoding of thumbnails on zlib alone: one IDAT chunk of rows each filtered by the filter that
// leaves the smallest sum of magnitudes (the usual heuristic), deflated at the fastest level, which costs
// little in size for images this small and most of the time.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "img/thumbnail.h"

namespace img {

namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr int kFilters = 5;  // none, sub, up, average, Paeth

void AppendBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type).append(data);
  const auto* bytes = reinterpret_cast<const Bytef*>(out.data() + start);
  AppendBigEndian(out, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(out.size() - start))));
}

uint8_t Paeth(int left, int up, int upLeft) {
  const int p = left + up - upLeft;
  const int toLeft = std::abs(p - left);
  const int toUp = std::abs(p - up);
  const int toUpLeft = std::abs(p - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<uint8_t>(left);
  return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Writes row filtered with `filter` (its type byte first) into out; prior is the row above (zeros for the
// first). Returns the sum of the filtered bytes taken as signed.
uint64_t FilterRow(int filter, const uint8_t* row, const uint8_t* prior, std::size_t length, int pixelBytes,
                   uint8_t* out) {
  out[0] = static_cast<uint8_t>(filter);
  uint64_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const int left = i >= static_cast<std::size_t>(pixelBytes) ? row[i - pixelBytes] : 0;
    const int upLeft = i >= static_cast<std::size_t>(pixelBytes) ? prior[i - pixelBytes] : 0;
    const int up = prior[i];
    int predicted = 0;
    switch (filter) {
      case 1: predicted = left; break;
      case 2: predicted = up; break;
      case 3: predicted = (left + up) / 2; break;
      case 4: predicted = Paeth(left, up, upLeft); break;
    }
    const auto value = static_cast<uint8_t>(row[i] - predicted);
    out[i + 1] = value;
    sum += value < 128 ? value : 256 - value;
  }
  return sum;
}

// Every row with its best filter, ready for deflating.
std::vector<uint8_t> FilteredRows(const Image& image) {
  const std::size_t stride = static_cast<std::size_t>(image.Width) * image.Channels;
  std::vector<uint8_t> filtered((stride + 1) * image.Height);
  const std::vector<uint8_t> zeros(stride, 0);
  std::array<std::vector<uint8_t>, kFilters> trial;
  for (auto& candidate : trial) candidate.resize(stride + 1);
  for (int y = 0; y < image.Height; ++y) {
    const uint8_t* row = &image.Pixels[stride * y];
    const uint8_t* prior = y > 0 ? row - stride : zeros.data();
    int best = 0;
    uint64_t bestSum = UINT64_MAX;
    for (int filter = 0; filter < kFilters; ++filter) {
      const uint64_t sum = FilterRow(filter, row, prior, stride, image.Channels, trial[filter].data());
      if (sum < bestSum) {
        bestSum = sum;
        best = filter;
      }
    }
    std::copy(trial[best].begin(), trial[best].end(), filtered.begin() + static_cast<std::ptrdiff_t>((stride + 1) * y));
  }
  return filtered;
}

}  // namespace

std::pair<std::string, base::Error> PNGImageToBytes(const Image& image) {
  const bool shaped = image.Width > 0 && image.Height > 0 && (image.Channels == 3 || image.Channels == 4) &&
                      image.Pixels.size() == static_cast<size_t>(image.Width) * image.Height * image.Channels;
  if (!shaped) {
    return {"", base::Error::New("png: image is empty or its pixels do not match its size")};
  }
  const std::vector<uint8_t> rows = FilteredRows(image);
  std::string deflated(compressBound(static_cast<uLong>(rows.size())), '\0');
  uLongf deflatedSize = static_cast<uLongf>(deflated.size());
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &deflatedSize, rows.data(), static_cast<uLong>(rows.size()),
                Z_BEST_SPEED) != Z_OK) {
    return {"", base::Error::New("png: compression failed")};
  }
  deflated.resize(deflatedSize);

  std::string header;
  AppendBigEndian(header, static_cast<uint32_t>(image.Width));
  AppendBigEndian(header, static_cast<uint32_t>(image.Height));
  header += '\x08';                                 // bit depth
  header += image.Channels == 4 ? '\x06' : '\x02';  // RGBA or RGB
  header.append(3, '\0');                           // deflate, adaptive filtering, no interlace
  std::string png(kSignature);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", deflated);
  AppendChunk(png, "IEND", "");
  return {std::move(png), {}};
}

}  // namespace img
