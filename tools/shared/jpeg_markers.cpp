/*
 * Sorts a JPEG's saved markers by code and leading identifier, and copies out the metadata they
 * carry. EXIF and XMP each come from a single marker, while an ICC profile may span several and is
 * joined separately. The views used on the way borrow libjpeg's memory; the returned strings own
 * their bytes.
 */
#include "shared/jpeg_markers.h"

#include <map>
#include <string_view>

namespace tools {

namespace {

// The explicit lengths keep the zero bytes, at which a plain literal's view would end.
constexpr std::string_view kEXIFID{"Exif\0\0", 6};
constexpr std::string_view kXMPID{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view kICCID{"ICC_PROFILE\0", 12};

std::string_view DataOf(const jpeg_marker_struct& marker) {
  return {reinterpret_cast<const char*>(marker.data), marker.data_length};
}

bool Is(const jpeg_marker_struct& marker, int code, std::string_view id) {
  return marker.marker == code && DataOf(marker).starts_with(id);
}

// Each chunk carries its number, 1 to count, and the count after its identifier; a profile with a chunk
// missing, doubled or numbered out of range is unusable.
std::string JoinICC(const jpeg_marker_struct* markers) {
  std::map<int, std::string_view> chunks;
  int count = 0;
  for (const jpeg_marker_struct* m = markers; m; m = m->next) {
    if (!Is(*m, JPEG_APP0 + 2, kICCID) || m->data_length < kICCID.size() + 2) continue;
    const std::string_view data = DataOf(*m);
    const int number = static_cast<unsigned char>(data[kICCID.size()]);
    count = static_cast<unsigned char>(data[kICCID.size() + 1]);
    // emplace reports false for a number already seen, which catches doubled chunks.
    if (number < 1 || number > count || !chunks.emplace(number, data.substr(kICCID.size() + 2)).second) {
      return "";
    }
  }
  // Numbers are distinct here, so the size exposes a gap: chunks 1 and 3 of 3 make 2, not 3.
  if (chunks.empty() || static_cast<int>(chunks.size()) != count) return "";
  std::string profile;
  // The map iterates by chunk number, whatever order the file had.
  for (const auto& [number, chunk] : chunks) {
    profile.append(chunk);
  }
  return profile;
}

}  // namespace

bool IsEncodingMarker(const jpeg_marker_struct& marker) {
  return Is(marker, JPEG_APP0, std::string_view("JFIF\0", 5)) || Is(marker, JPEG_APP0 + 14, "Adobe");
}

PictureMetadata ReadJPEGMetadata(const jpeg_marker_struct* markers) {
  PictureMetadata metadata;
  for (const jpeg_marker_struct* m = markers; m; m = m->next) {
    if (metadata.EXIF.empty() && Is(*m, JPEG_APP0 + 1, kEXIFID)) {
      metadata.EXIF = DataOf(*m).substr(kEXIFID.size());
    } else if (metadata.XMP.empty() && Is(*m, JPEG_APP0 + 1, kXMPID)) {
      metadata.XMP = DataOf(*m).substr(kXMPID.size());
    }
  }
  metadata.ICC = JoinICC(markers);
  return metadata;
}

}  // namespace tools
