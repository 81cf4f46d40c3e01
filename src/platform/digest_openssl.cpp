/*
 * Hashes and encodes through OpenSSL's one-shot EVP calls, keeping no context between calls.
 */
#include <openssl/evp.h>

#include "platform/digest.h"
#include "base/panic.h"

namespace platform {

namespace {

std::string Digest(std::string_view bytes, const EVP_MD* type) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // EVP_Digest sets size to the digest's real length, so only that much of the larger buffer is
  // copied out.
  base::PanicIf(EVP_Digest(bytes.data(), bytes.size(), digest, &size, type, nullptr) != 1, "digest failed");
  return std::string(reinterpret_cast<const char*>(digest), size);
}

}  // namespace

std::string SHA1(std::string_view bytes) { return Digest(bytes, EVP_sha1()); }
std::string SHA256(std::string_view bytes) { return Digest(bytes, EVP_sha256()); }

std::string Base64(std::string_view bytes) {
  // Four characters for each started group of three bytes, and one for the terminating zero that
  // EVP_EncodeBlock adds: 4 bytes give 4 * 2 + 1 = 9, cut to 8 below.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace platform
