/*
 * Turns an image's path into file names that fit the cache folder, and recognises such names
 * again. Short paths are encoded in base64, long ones hashed, and a backup's name adds a
 * fixed-width tag behind a dot. Recognising a name strips and parses the tag, then builds the name
 * anew from the path, so both directions must change together.
 */
#include "store/cache_name.h"

#include <charconv>

#include "platform/digest.h"
#include "base/path.h"
#include "base/text.h"

namespace store {

namespace {

constexpr std::size_t kMaxFileName = 255;
constexpr std::size_t kTagDigits = 16;
constexpr std::size_t kTagSuffix = 1 + kTagDigits;  // "." and the digits

std::string URLSafeBase64(std::string_view bytes) {
  std::string out = platform::Base64(bytes);
  for (char& c : out) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  return out;
}

std::string SHA256Hex(std::string_view bytes) {
  std::string hex;
  for (const char byte : platform::SHA256(bytes)) base::AppendHexByte(hex, static_cast<unsigned char>(byte));
  return hex;
}

// The path's name in at most `limit` bytes.
std::string NameWithin(std::string_view imagePath, std::size_t limit) {
  // Long paths (over 189 bytes for a thumbnail) would give a name the file system refuses.
  if (4 * ((imagePath.size() + 2) / 3) > limit) return "sha256." + SHA256Hex(imagePath);
  return URLSafeBase64(imagePath);
}

bool IsLowerHex(std::string_view text) {
  return text.find_first_not_of(base::kLowerHexDigits) == std::string_view::npos;
}

}  // namespace

std::string CacheName(std::string_view imagePath) { return NameWithin(imagePath, kMaxFileName); }

std::string BackupName(std::string_view imagePath, uint64_t tag) {
  if (tag == 0) return CacheName(imagePath);
  char digits[kTagDigits + 1];
  const auto end = std::to_chars(digits, digits + sizeof digits, tag, 16).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  // The suffix's 17 bytes come off the limit first, leaving 238: a path of 180 bytes needs 240 in
  // base64, so its backups are named by hash although its thumbnail is not.
  std::string name = NameWithin(imagePath, kMaxFileName - kTagSuffix);
  name += '.';
  // Zeros fill up to 16 digits, as BackupStem looks for the dot at a fixed distance from the end:
  // tag 0x2a gets 14 of them.
  name.append(kTagDigits - length, '0');
  name.append(digits, length);
  return name;
}

std::string_view BackupStem(std::string_view name) {
  if (name.size() <= kTagSuffix || name[name.size() - kTagSuffix] != '.') return name;
  const std::string_view tag = name.substr(name.size() - kTagDigits);
  return IsLowerHex(tag) ? name.substr(0, name.size() - kTagSuffix) : name;
}

// A name without a tag suffix sets tag to 0 even when it does not match; a tagged name that fails
// leaves tag as it was.
bool IsBackupNameOf(std::string_view name, std::string_view imagePath, uint64_t& tag) {
  const std::string_view stem = BackupStem(name);
  if (stem.size() == name.size()) {
    tag = 0;
    return name == CacheName(imagePath);
  }
  const std::string_view digits = name.substr(stem.size() + 1);
  uint64_t parsed = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 16);
  if (parsed == 0 || BackupName(imagePath, parsed) != name) return false;
  tag = parsed;
  return true;
}

}  // namespace store
