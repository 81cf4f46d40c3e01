#pragma once

#include <string>
#include <string_view>

// Message digests and Base64 from a cryptographic library: OpenSSL on Linux (digest_openssl.cpp), the
// system's CNG on Windows (digest_win.cpp). Safe from any thread.
namespace platform {

// The SHA-1 and SHA-256 digests of bytes, raw (20 and 32 bytes).
std::string SHA1(std::string_view bytes);
std::string SHA256(std::string_view bytes);

// bytes in Base64 with the standard alphabet and padding, on one line.
std::string Base64(std::string_view bytes);

}  // namespace platform
