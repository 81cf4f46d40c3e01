#pragma once

#include <string>
#include <string_view>

namespace img {

// The kind of an image file by its first four bytes: "png", "jpg", "gif", "bmp", or "" for anything
// else or a file that cannot be read (an unopenable file is logged at warn level).
std::string DetectFileFormat(const std::string& path);
std::string DetectBytesFormat(std::string_view chunk);

}  // namespace img
