/*
 * Makes small JPEGs with libjpeg and their EXIF, ICC and other metadata byte by byte, and takes
 * JPEG and WebP files apart again, so that a test can compare what went into a tool with what came
 * out. MakePhotoMetadata packs the blocks into markers, MakeQuadrantJPEG writes those ahead of a
 * four-colour picture, and RunTool starts the program. One way back walks segments or chunks to
 * the metadata; the other decodes the pixels and samples four colours, which Near compares with a
 * tolerance because lossy coding shifts them. The functions share constants but no changing state.
 */
#include "tools/tool_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>
#include <webp/decode.h>

namespace tools_test {

namespace {

// Half the width is 32 and half the height 24, both multiples of 8, so at 4:4:4 each 8x8 block
// holds one colour. With halved chroma a block spans 16 rows, and the one over rows 16 to 31 mixes
// two colours.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Low byte first, as the "II" mark of the EXIF block promises: 0x0112 becomes 12 01.
void Put16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

void Put32(std::string& bytes, uint32_t value) {
  Put16(bytes, static_cast<uint16_t>(value & 0xFFFF));
  Put16(bytes, static_cast<uint16_t>(value >> 16));
}

// Twelve bytes in all, which the offsets in MakeEXIF count on. The value stands in the entry
// itself when it fits in four bytes; otherwise it is an offset from the start of the block.
void PutEntry(std::string& bytes, uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
  Put16(bytes, tag);
  Put16(bytes, type);
  Put32(bytes, count);
  Put32(bytes, value);
}

// Overwrites four bytes in place, high byte first, so the string must already reach to at + 4.
void PutBig32(std::string& bytes, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Column 31 is still left and column 32 right; row 23 is still top and row 24 bottom.
RGB QuadrantColor(int x, int y) {
  const bool right = x >= kWidth / 2;
  const bool bottom = y >= kHeight / 2;
  const Quadrants& q = kStoredQuadrants;
  return bottom ? (right ? q.BottomRight : q.BottomLeft) : (right ? q.TopRight : q.TopLeft);
}

// The weights add up to 1000, so white stays 255. The division cuts rather than rounds: pure green
// gives 149685 / 1000 = 149.
int Grey(const RGB& c) { return (c.R * 299 + c.G * 587 + c.B * 114) / 1000; }

// Goes from the last byte to the first, so that the first ends up lowest. The cast keeps bytes
// from 0x80 up from turning negative and filling the higher bits; at() throws past the end.
uint32_t Little32(const std::string& bytes, std::size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

std::size_t Big16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes.at(at)) << 8 | static_cast<unsigned char>(bytes.at(at + 1));
}

}  // namespace

// The order of the libjpeg calls matters: the defaults depend on the input colour space, the
// quality and sampling settings replace defaults, and markers must come after the start but before
// the first row.
std::string MakeQuadrantJPEG(const std::vector<Marker>& markers, bool grey, bool progressive, bool halvedChroma) {
  jpeg_compress_struct cinfo = {};
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself and hands it over at the finish, so it
  // is copied and then released with free below.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  // The defaults halve the chroma by giving the first component a factor of 2 against 1 for the
  // others, so 4:4:4 needs the 1 set here.
  cinfo.comp_info[0].h_samp_factor = halvedChroma ? 2 : 1;
  cinfo.comp_info[0].v_samp_factor = halvedChroma ? 2 : 1;
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  for (const Marker& m : markers) {
    jpeg_write_marker(&cinfo, m.Code, reinterpret_cast<const JOCTET*>(m.Data.data()),
                      static_cast<unsigned int>(m.Data.size()));
  }
  std::vector<JSAMPLE> row(kWidth * cinfo.input_components);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const RGB c = QuadrantColor(x, y);
      if (grey) {
        row[x] = static_cast<JSAMPLE>(Grey(c));
      } else {
        row[3 * x] = static_cast<JSAMPLE>(c.R);
        row[3 * x + 1] = static_cast<JSAMPLE>(c.G);
        row[3 * x + 2] = static_cast<JSAMPLE>(c.B);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

// The offsets are fixed sums: 8 header bytes, a 2-byte count, three entries of 12 and a 4-byte
// link end at 50; the 8 bytes of the make end at 58. Adding or resizing anything moves all that
// follows.
std::string MakeEXIF(int orientation) {
  std::string exif = "II";
  Put16(exif, 42);
  Put32(exif, 8);
  // The first directory at 8: Make, Orientation, the EXIF sub-directory; its data from 50.
  Put16(exif, 3);
  PutEntry(exif, 0x010F, 2, 8, 50);
  // This second entry starts at 22 and its value 8 bytes later, at 30, which is
  // kEXIFOrientationOffset. Little-endian order puts the 16-bit value in the first half of the
  // field.
  PutEntry(exif, 0x0112, 3, 1, static_cast<uint32_t>(orientation));
  PutEntry(exif, 0x8769, 4, 1, 58);
  Put32(exif, 0);
  // The length of 8 takes in the closing NUL, which the entry's count includes; the date below
  // does the same with 20.
  exif.append("ZorvCam", 8);
  // The sub-directory at 58: DateTimeOriginal, its text at 76.
  Put16(exif, 1);
  PutEntry(exif, 0x9003, 2, 20, 76);
  Put32(exif, 0);
  exif.append("2021:06:05 14:30:00", 20);
  return exif;
}

// The size must be at least 144: a 128-byte header, a 4-byte tag count and one 12-byte tag entry,
// after which the tag's data starts. The colour space must have four characters, since exactly
// four are copied.
std::string MakeICCProfile(std::size_t size, const char* colorSpace) {
  std::string icc(size, '\0');
  PutBig32(icc, 0, static_cast<uint32_t>(size));
  PutBig32(icc, 8, 0x02100000);
  icc.replace(12, 4, "mntr");
  icc.replace(16, 4, colorSpace);
  icc.replace(20, 4, "XYZ ");
  icc.replace(36, 4, "acsp");
  // The D50 illuminant.
  PutBig32(icc, 68, 0xF6D6);
  PutBig32(icc, 72, 0x10000);
  PutBig32(icc, 76, 0xD32D);
  // One private tag holding the rest.
  PutBig32(icc, 128, 1);
  icc.replace(132, 4, "zzzz");
  PutBig32(icc, 136, 144);
  PutBig32(icc, 140, static_cast<uint32_t>(size - 144));
  // Neighbouring bytes differ, so lost or shifted data shows in a comparison; the cast keeps the
  // low byte, 144 * 7 = 1008 giving 0xF0.
  for (std::size_t i = 144; i < size; ++i) icc[i] = static_cast<char>(i * 7);
  return icc;
}

PhotoMetadata MakePhotoMetadata(int orientation) {
  PhotoMetadata photo;
  photo.EXIF = MakeEXIF(orientation);
  photo.XMP = R"(<x:xmpmeta xmlns:x="adobe:ns:meta/">)"
              R"(<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
              R"(<rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/" dc:creator="Zorv"/>)"
              R"(</rdf:RDF></x:xmpmeta>)";
  // Larger than one APP2 marker holds.
  photo.ICC = MakeICCProfile(70000);
  // The explicit lengths keep the NULs inside the signatures, where a plain literal would end at
  // the first one.
  photo.Markers.push_back({JPEG_APP0 + 1, std::string("Exif\0\0", 6) + photo.EXIF});
  photo.Markers.push_back({JPEG_APP0 + 1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + photo.XMP});
  // A Photoshop resource block with one IPTC record, the object name "Harbor".
  const std::string iptc(
      "Photoshop 3.0\0"
      "8BIM\x04\x04\0\0\0\0\0\x0B\x1C\x02\x05\0\x06Harbor\0",
      38);
  photo.Markers.push_back({JPEG_APP0 + 13, iptc});
  // A marker's 16-bit length counts itself, leaving 65533 bytes; the 12-byte signature and two
  // number bytes leave 65519 for the profile. Its 70000 bytes thus make two chunks, of 65519 and
  // 4481.
  const std::size_t chunk = 65519;
  for (std::size_t at = 0, n = 1; at < photo.ICC.size(); at += chunk, ++n) {
    // Each chunk carries its number, counted from 1, and the total, rounded up, so that a reader
    // can put the profile together again.
    std::string data("ICC_PROFILE\0", 12);
    data += static_cast<char>(n);
    data += static_cast<char>((photo.ICC.size() + chunk - 1) / chunk);
    photo.Markers.push_back({JPEG_APP0 + 2, data + photo.ICC.substr(at, chunk)});
  }
  photo.Markers.push_back({JPEG_COM, "taken by the zorv tests"});
  return photo;
}

std::vector<Marker> JPEGSegments(const std::string& jpeg) {
  std::vector<Marker> segments;
  // Starts behind the two bytes of the start marker and ends at the first scan, whose coded data
  // has no length to step over.
  for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == '\xFF';) {
    const int code = static_cast<unsigned char>(jpeg[at + 1]);
    if (code == 0xDA) break;
    // The stored length counts its own two bytes but not the marker's two, hence length - 2 for
    // the data and 2 + length for the step.
    const std::size_t length = Big16(jpeg, at + 2);
    segments.push_back({code, jpeg.substr(at + 4, length - 2)});
    at += 2 + length;
  }
  return segments;
}

// This includes the JFIF header that libjpeg writes, so a file from MakeQuadrantJPEG yields one
// marker more than it was given.
std::vector<Marker> MetadataMarkers(const std::string& jpeg) {
  std::vector<Marker> markers;
  for (const Marker& m : JPEGSegments(jpeg)) {
    if ((m.Code >= 0xE0 && m.Code <= 0xEF) || m.Code == 0xFE) markers.push_back(m);
  }
  return markers;
}

// Kept segments are copied with their marker and length bytes, and everything from the first scan
// on is taken as it stands, including later scans of a progressive file.
std::string ImageDataOf(const std::string& jpeg) {
  std::string data = jpeg.substr(0, 2);
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[at + 1]) != 0xDA) {
    const int code = static_cast<unsigned char>(jpeg[at + 1]);
    const std::size_t length = Big16(jpeg, at + 2);
    if (!((code >= 0xE0 && code <= 0xEF) || code == 0xFE)) data += jpeg.substr(at, 2 + length);
    at += 2 + length;
  }
  return data + jpeg.substr(at);
}

// Input without the RIFF and WEBP marks gives an empty map, and of chunks with the same name the
// first is kept.
std::map<std::string, std::string> RiffChunks(const std::string& webp) {
  std::map<std::string, std::string> chunks;
  if (webp.size() < 12 || webp.compare(0, 4, "RIFF") != 0 || webp.compare(8, 4, "WEBP") != 0) return chunks;
  for (std::size_t at = 12; at + 8 <= webp.size();) {
    const std::size_t size = Little32(webp, at + 4);
    chunks.emplace(webp.substr(at, 4), webp.substr(at + 8, size));
    // Chunks are padded to an even length that the size field leaves out: a size of 5 takes 8 + 5
    // + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// Any alpha is dropped, as the decoder is asked for RGB. The pixels are copied because the
// decoder's buffer has to go back through WebPFree.
Decoded DecodeWebp(const std::string& webp) {
  Decoded image;
  uint8_t* rgb = WebPDecodeRGB(reinterpret_cast<const uint8_t*>(webp.data()), webp.size(), &image.Width, &image.Height);
  if (!rgb) throw std::runtime_error("not a WebP file");
  image.Channels = 3;
  image.Pixels.assign(rgb, rgb + static_cast<std::size_t>(image.Width) * image.Height * 3);
  WebPFree(rgb);
  return image;
}

// libjpeg's standard error handler ends the process on a fatal error, so input that is no JPEG
// does not come back as an exception as in DecodeWebp.
Decoded DecodeJPEG(const std::string& jpeg) {
  jpeg_decompress_struct cinfo = {};
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The output size and channel count are settled only once decompression has started.
  Decoded image{
      static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height), cinfo.output_components, {}};
  const std::size_t stride = static_cast<std::size_t>(image.Width) * image.Channels;
  image.Pixels.resize(stride * image.Height);
  // libjpeg advances output_scanline with each row read, which both moves the target row and ends
  // the loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &image.Pixels[stride * cinfo.output_scanline];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return image;
}

// For 64x48 the points are (16,12), (48,12), (16,36) and (48,36), far from the edges where coding
// blends colours. Three bytes are read per point, so the picture needs at least three channels.
Quadrants QuadrantsOf(const Decoded& image) {
  auto at = [&](int x, int y) {
    const uint8_t* p = &image.Pixels[(static_cast<std::size_t>(y) * image.Width + x) * image.Channels];
    return RGB{p[0], p[1], p[2]};
  };
  const int left = image.Width / 4, right = image.Width * 3 / 4;
  const int top = image.Height / 4, bottom = image.Height * 3 / 4;
  return {at(left, top), at(right, top), at(left, bottom), at(right, bottom)};
}

bool Near(const Quadrants& actual, const Quadrants& expected, int tolerance) {
  auto near = [&](const RGB& a, const RGB& e) {
    return std::abs(a.R - e.R) <= tolerance && std::abs(a.G - e.G) <= tolerance && std::abs(a.B - e.B) <= tolerance;
  };
  return near(actual.TopLeft, expected.TopLeft) && near(actual.TopRight, expected.TopRight) &&
         near(actual.BottomLeft, expected.BottomLeft) && near(actual.BottomRight, expected.BottomRight);
}

// The slash parts the rows: kStoredQuadrants reads "(255,0,0) (0,255,0) / (0,0,255) (255,255,0)".
std::string ToText(const Quadrants& q) {
  auto text = [](const RGB& c) {
    return "(" + std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B) + ")";
  };
  return text(q.TopLeft) + " " + text(q.TopRight) + " / " + text(q.BottomLeft) + " " + text(q.BottomRight);
}

// A failing exit code is not checked here; the caller looks at it in the returned run.
platform::ProcessRun RunTool(const std::string& program, const std::vector<std::string>& args) {
  return platform::RunProcess(program, args);
}

}  // namespace tools_test
