#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace img {

// How many leading bytes tell every format DetectBytesFormat knows.
inline constexpr size_t kFormatHeadSize = 12;

// The kind of an image file by its first four bytes: "png", "jpg", "gif", "bmp", or "" for anything
// else or a file that cannot be read (an unopenable file is logged at warn level).
std::string DetectFileFormat(const std::string& path);
// The same for the leading bytes of a file; given kFormatHeadSize of them, also "webp" and "avif".
std::string DetectBytesFormat(std::string_view chunk);

}  // namespace img
