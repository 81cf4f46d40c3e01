/*
 * Splits a JPEG into a header and its scans by walking from marker to marker, and glues such
 * pieces together again. The pieces are views into the caller's string, which must outlive them;
 * JoinScans is where bytes are copied.
 */
#include "cjpeg_mod/jpeg_scans.h"

namespace tools {

namespace {

constexpr unsigned char kSos = 0xDA;
constexpr unsigned char kEoi = 0xD9;
constexpr std::string_view kEndMarker = "\xFF\xD9";

bool IsFrameHeader(unsigned char marker) {
  // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Where the entropy-coded data that starts at `from` ends: at the first marker but a stuffed zero byte
// or a restart marker.
std::size_t EndOfData(std::string_view jpeg, std::size_t from) {
  for (std::size_t at = jpeg.find('\xFF', from); at != std::string_view::npos && at + 1 < jpeg.size();
       at = jpeg.find('\xFF', at + 1)) {
    // The cast matters where char is signed: 0xD9 would otherwise be negative and miss these
    // comparisons.
    const auto next = static_cast<unsigned char>(jpeg[at + 1]);
    if (next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) return at;
  }
  return std::string_view::npos;
}

}  // namespace

std::pair<JPEGScans, base::Error> CutAtScans(std::string_view jpeg) {
  JPEGScans cut;
  // Skips the two bytes of the start marker, whose value is not checked here.
  std::size_t at = 2;
  std::size_t partStart = std::string_view::npos;
  while (at + 2 <= jpeg.size() && jpeg[at] == '\xFF') {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == kEoi) {
      // The end marker counts only as the very last two bytes and after at least one scan;
      // otherwise the loop ends in the error below.
      if (at + 2 == jpeg.size() && !cut.Scans.empty()) return {cut, base::Error()};
      break;
    }
    if (at + 4 > jpeg.size()) break;
    const std::size_t length = static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
    // The length field counts its own two bytes but not the marker: a segment at 2 with length 16
    // ends at 2 + 2 + 16 = 20.
    std::size_t next = at + 2 + length;
    if (length < 2 || next > jpeg.size()) break;
    if (IsFrameHeader(marker)) {
      cut.Header = jpeg.substr(0, next);
      partStart = next;
    } else if (marker == kSos) {
      if (partStart == std::string_view::npos) break;
      next = EndOfData(jpeg, next);
      if (next == std::string_view::npos) break;
      cut.Scans.push_back(jpeg.substr(partStart, next - partStart));
      // The next piece starts where this data ended, so tables that stand between two scans go
      // with the later one.
      partStart = next;
    }
    at = next;
  }
  // Every break lands here, and the pieces found so far are dropped.
  return {JPEGScans(), base::Error::New("encoder output: not a complete JPEG file")};
}

std::string JoinScans(std::string_view header, const std::vector<std::string_view>& scans) {
  std::size_t size = header.size() + kEndMarker.size();
  for (std::string_view scan : scans) size += scan.size();
  std::string jpeg;
  jpeg.reserve(size);
  jpeg.append(header);
  for (std::string_view scan : scans) jpeg.append(scan);
  jpeg.append(kEndMarker);
  return jpeg;
}

}  // namespace tools
