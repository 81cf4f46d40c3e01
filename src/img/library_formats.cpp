/*
 * Matches five lower-case format names exactly, so "jpeg" or "PNG" gives false.
 */
#include "img/decode_image.h"

namespace img {

bool DecodesFormat(std::string_view format) {
  return format == "jpg" || format == "png" || format == "gif" || format == "webp" || format == "avif";
}

}  // namespace img
