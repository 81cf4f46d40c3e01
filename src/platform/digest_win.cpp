/*
 * Hashes through CNG and encodes through the system's CryptBinaryToStringA, with handles and
 * buffers that belong to a single call. A system call that fails while hashing or encoding ends in
 * base::PanicIf, since the returned string has no room for an error.
 */
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <wincrypt.h>

#include "platform/digest.h"
#include "base/panic.h"

namespace platform {

namespace {

// One CNG hash object per call: opening the provider is cheap next to what callers do with the digest.
std::string Digest(std::string_view bytes, const wchar_t* algorithmID, std::size_t size) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  base::PanicIf(::BCryptOpenAlgorithmProvider(&algorithm, algorithmID, nullptr, 0) < 0, "digest failed");
  BCRYPT_HASH_HANDLE hash = nullptr;
  std::string digest(size, '\0');
  // From here a failure is only noted in done: the later steps are skipped, but the handles are
  // still closed before the panic check.
  bool done = ::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
  done = done && ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                  static_cast<ULONG>(bytes.size()), 0) >= 0;
  // CNG wants the exact digest length here, so size must match the algorithm: 20 for SHA-1, 32 for
  // SHA-256.
  done = done && ::BCryptFinishHash(hash, reinterpret_cast<PUCHAR>(digest.data()), static_cast<ULONG>(size), 0) >= 0;
  // Still null when creating the hash failed.
  if (hash) ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  base::PanicIf(!done, "digest failed");
  return digest;
}

}  // namespace

std::string SHA1(std::string_view bytes) { return Digest(bytes, BCRYPT_SHA1_ALGORITHM, 20); }
std::string SHA256(std::string_view bytes) { return Digest(bytes, BCRYPT_SHA256_ALGORITHM, 32); }

std::string Base64(std::string_view bytes) {
  if (bytes.empty()) return "";
  constexpr DWORD kFlags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
  DWORD size = 0;
  // Without a buffer the call only reports the size needed, terminating zero included: 3 bytes
  // give 5 here and 4 after the second call.
  base::PanicIf(!::CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), kFlags, nullptr, &size),
                "base64 failed");
  std::string out(size, '\0');
  base::PanicIf(!::CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), kFlags, out.data(), &size),
                "base64 failed");
  out.resize(size);  // the count written leaves out the terminating zero
  return out;
}

}  // namespace platform
