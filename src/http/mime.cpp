/*
 * Finds a media type in two independent ways: from the file name's extension, looked up in a
 * table, or from the leading bytes of the content. The table is built on the first lookup and only
 * read afterwards. The two do not call each other; an empty answer from the lookup leaves the next
 * step to the caller.
 */
#include "http/mime.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "base/text.h"

namespace http {

namespace {

std::map<std::string, std::string> LoadTypes() {
  std::map<std::string, std::string> types;
  std::ifstream in("/etc/mime.types");
  std::string line;
  // A line holds a type and then its extensions, so "image/jpeg jpeg jpg" adds two entries and a
  // type alone adds none. If the file cannot be opened, the loop does not run.
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string type, ext;
    words >> type;
    while (words >> ext) types["." + base::AsciiLower(ext)] = type;
  }
  // The built-in table wins over the system's.
  const std::map<std::string, std::string> builtin = {{".avif", "image/avif"},
                                                      {".css", "text/css; charset=utf-8"},
                                                      {".gif", "image/gif"},
                                                      {".htm", "text/html; charset=utf-8"},
                                                      {".html", "text/html; charset=utf-8"},
                                                      {".jpeg", "image/jpeg"},
                                                      {".jpg", "image/jpeg"},
                                                      {".js", "text/javascript; charset=utf-8"},
                                                      {".json", "application/json"},
                                                      {".mjs", "text/javascript; charset=utf-8"},
                                                      {".pdf", "application/pdf"},
                                                      {".png", "image/png"},
                                                      {".svg", "image/svg+xml"},
                                                      {".wasm", "application/wasm"},
                                                      {".webp", "image/webp"},
                                                      {".xml", "text/xml; charset=utf-8"}};
  // Assignment replaces an entry read from the system's file, where insert would keep it.
  for (const auto& [ext, type] : builtin) types[ext] = type;
  return types;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Tab, line feed, form feed, carriage return and escape count as text, and so do bytes from 0x80
// up, which UTF-8 text needs.
bool LooksBinary(unsigned char c) {
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}

}  // namespace

std::string TypeByExtension(std::string_view fileName) {
  // Initialised once even when several threads make the first call together.
  static const std::map<std::string, std::string> kTypes = LoadTypes();
  std::size_t dot = fileName.rfind('.');
  std::size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder: "a.b/c" has no extension, while "x.tar.gz"
  // gives ".gz".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  auto it = kTypes.find(base::AsciiLower(fileName.substr(dot)));
  return it == kTypes.end() ? "" : it->second;
}

std::string SniffContentType(std::string_view head) {
  head = head.substr(0, 512);
  // The signatures go before the text test, because "GIF89a" and "BM" are made of text bytes and
  // could pass as plain text.
  if (StartsWith(head, "\x89PNG\r\n\x1A\n")) return "image/png";
  if (StartsWith(head, "\xFF\xD8\xFF")) return "image/jpeg";
  if (StartsWith(head, "GIF87a") || StartsWith(head, "GIF89a")) return "image/gif";
  // Bytes 4 to 7 hold the RIFF size and are not compared. The length test goes first, as substr
  // throws when it starts past the end.
  if (head.size() >= 14 && StartsWith(head, "RIFF") && head.substr(8, 6) == "WEBPVP") return "image/webp";
  if (StartsWith(head, "BM")) return "image/bmp";
  // An empty head has no binary byte and so counts as plain text.
  if (std::none_of(head.begin(), head.end(), [](char c) { return LooksBinary(static_cast<unsigned char>(c)); }))
    return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace http
