/*
 * Names an image's format from its leading bytes, never from its file name. The path version reads
 * four bytes and hands them to the byte version.
 */
#include "img/format.h"

#include "log/log.h"
#include "platform/files.h"

namespace img {

std::string DetectFileFormat(const std::string& path) {
  auto [file, err] = platform::File::Open(path);
  if (err) {
    logging::Warn("!!!DetectFileFormat %v", err);
    return "";
  }
  char head[4];
  std::size_t got = 0;
  // A read may return fewer bytes than asked for, so this loops until four are in; a shorter file
  // gives "".
  while (got < sizeof head) {
    auto [n, readErr] = file.Read(head + got, sizeof head - got);
    if (readErr || n == 0) return "";
    got += n;
  }
  return DetectBytesFormat(std::string_view(head, sizeof head));
}

std::string DetectBytesFormat(std::string_view chunk) {
  if (chunk.size() < 4) return "";
  if (chunk.substr(0, 4) == "\x89PNG") return "png";
  if (chunk.substr(0, 2) == "\xFF\xD8") return "jpg";
  if (chunk.substr(0, 4) == "GIF8") return "gif";
  if (chunk.substr(0, 2) == "BM") return "bmp";
  // RIFF also wraps other kinds of file, so bytes 8 to 11 must say WEBP.
  if (chunk.size() >= kFormatHeadSize && chunk.substr(0, 4) == "RIFF" && chunk.substr(8, 4) == "WEBP") return "webp";
  // An AVIF file opens with its file-type box naming a still image or an image sequence.
  if (chunk.size() >= kFormatHeadSize && chunk.substr(4, 4) == "ftyp" &&
      (chunk.substr(8, 4) == "avif" || chunk.substr(8, 4) == "avis")) {
    return "avif";
  }
  return "";
}

}  // namespace img
