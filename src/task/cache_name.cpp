/*
 * Turns an image's path into a file name that is the same for the same path, and builds the
 * cache's folder paths. Short paths are encoded and long ones hashed.
 */
#include "task/cache_name.h"

#include <openssl/evp.h>

#include <array>

#include "cfg/cfg.h"
#include "util/panic.h"
#include "util/path.h"

namespace task {

namespace {

constexpr std::size_t kMaxFileName = 255;

std::string UrlSafeBase64(std::string_view bytes) {
  // Base64 makes 4 characters of every 3 bytes begun, and EVP_EncodeBlock adds a NUL, hence the 1:
  // for 4 bytes it is 9, cut back to 8 below.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  for (char& c : out) {
    // A '/' in the name would be read as a folder separator.
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  util::PanicIf(EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1,
                "sha256 failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace

// At 189 bytes the encoding takes 252 characters and fits; at 190 it would take 256, so the path
// is hashed.
std::string CacheName(std::string_view imagePath) {
  // Long paths (over 189 bytes) would give a name the file system refuses.
  if (4 * ((imagePath.size() + 2) / 3) > kMaxFileName) return "sha256." + Sha256Hex(imagePath);
  return UrlSafeBase64(imagePath);
}

std::string BackupDir() { return util::path::SlashJoin({cfg::CFG.CacheDir, "backup"}); }
std::string ThumbnailDir() { return util::path::SlashJoin({cfg::CFG.CacheDir, "thumbnail"}); }

}  // namespace task
