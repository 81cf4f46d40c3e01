#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

// Content codings of answers: whether a client takes gzip, and the gzip form of a text put together from
// pieces deflated apart.
namespace http {

// Whether an Accept-Encoding value lets the answer come gzipped: "gzip" (or its old name "x-gzip") with a
// weight above zero, or, when neither is named, "*" with one. Letter case and blanks do not matter.
bool AcceptsGzip(std::string_view acceptEncoding);

// A piece of a text deflated on its own at the fastest level, ending on a byte boundary without ending the
// stream, with the CRC-32 and length of its text: pieces deflated so follow each other in one deflate
// stream, so a text that changes in places is deflated again only where it changed.
struct DeflatedPiece {
  std::string Bytes;
  uint32_t CRC = 0;
  uint64_t Length = 0;
};
using DeflatedPiecePtr = std::shared_ptr<const DeflatedPiece>;
[[nodiscard]] std::pair<DeflatedPiecePtr, base::Error> DeflatePiece(std::string_view text);

// One gzip member holding the pieces' texts in order.
std::string GzipOf(const std::vector<DeflatedPiecePtr>& pieces);

}  // namespace http
