#include "http/content_coding.h"

#include <zlib.h>

#include <optional>

#include "base/text.h"

namespace http {

namespace {

// The weight of one element of the list, "token" or "token;q=0.5": nullopt when malformed, which counts
// as not acceptable.
std::optional<double> Weight(std::string_view parameters) {
  double weight = 1;
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = base::TrimBlanks(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
    if (parameter.size() < 2 || base::AsciiLower(parameter.substr(0, 2)) != "q=") continue;
    const std::string_view value = parameter.substr(2);
    // A weight is "0" or "1" with up to three decimals.
    if (value.empty() || value.size() > 5 || (value[0] != '0' && value[0] != '1')) return std::nullopt;
    if (value.size() > 1 && value[1] != '.') return std::nullopt;
    double fraction = 0, scale = 0.1;
    for (std::size_t i = 2; i < value.size(); ++i, scale /= 10) {
      if (value[i] < '0' || value[i] > '9') return std::nullopt;
      fraction += (value[i] - '0') * scale;
    }
    weight = (value[0] - '0') + fraction;
    if (weight > 1) return std::nullopt;
  }
  return weight;
}

void AppendLittleEndian32(std::string& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A gzip header without name, time or flags; deflate, fastest level, system unknown.
constexpr std::string_view kGzipHead("\x1f\x8b\x08\x00\x00\x00\x00\x00\x04\xff", 10);
// An empty last block of fixed codes: what ends a stream of pieces that each ended unfinished.
constexpr std::string_view kLastBlock("\x03\x00", 2);

}  // namespace

bool AcceptsGzip(std::string_view acceptEncoding) {
  std::optional<bool> named, any;
  while (!acceptEncoding.empty()) {
    const std::size_t comma = acceptEncoding.find(',');
    const std::string_view element = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const std::size_t semicolon = element.find(';');
    const std::string coding = base::AsciiLower(base::TrimBlanks(element.substr(0, semicolon)));
    const std::optional<double> weight =
        Weight(semicolon == std::string_view::npos ? std::string_view() : element.substr(semicolon + 1));
    const bool accepted = weight.value_or(0) > 0;
    if (coding == "gzip" || coding == "x-gzip") {
      named = named.value_or(false) || accepted;
    } else if (coding == "*") {
      any = any.value_or(false) || accepted;
    }
  }
  return named ? *named : any.value_or(false);
}

std::pair<DeflatedPiecePtr, base::Error> DeflatePiece(std::string_view text) {
  // zlib counts in 32 bits on some systems; no answer is this large.
  if (text.size() > (1u << 30)) return {nullptr, base::Error::New("deflate: text too long")};
  z_stream stream{};
  // Raw deflate: the pieces share the one gzip header and trailer.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {nullptr, base::Error::New("deflate: not enough memory")};
  }
  auto piece = std::make_shared<DeflatedPiece>();
  // The bound, and the few bytes of the flush's empty block, take all of it in one call.
  piece->Bytes.resize(deflateBound(&stream, static_cast<uLong>(text.size())) + 16);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(piece->Bytes.data());
  stream.avail_out = static_cast<uInt>(piece->Bytes.size());
  // A sync flush ends the piece on a byte boundary with the stream still open.
  const int status = deflate(&stream, Z_SYNC_FLUSH);
  const bool whole = status == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
  piece->Bytes.resize(stream.total_out);
  deflateEnd(&stream);
  if (!whole) return {nullptr, base::Error::New("deflate failed")};
  piece->CRC = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), stream.total_in));
  piece->Length = text.size();
  return {std::move(piece), base::Error()};
}

std::string GzipOf(const std::vector<DeflatedPiecePtr>& pieces) {
  std::size_t size = kGzipHead.size() + kLastBlock.size() + 8;
  for (const DeflatedPiecePtr& piece : pieces) size += piece->Bytes.size();
  std::string out;
  out.reserve(size);
  out += kGzipHead;
  uLong crc = crc32(0, nullptr, 0);
  uint64_t length = 0;
  for (const DeflatedPiecePtr& piece : pieces) {
    out += piece->Bytes;
    crc = crc32_combine(crc, piece->CRC, static_cast<z_off_t>(piece->Length));
    length += piece->Length;
  }
  out += kLastBlock;
  AppendLittleEndian32(out, static_cast<uint32_t>(crc));
  AppendLittleEndian32(out, static_cast<uint32_t>(length));  // the length modulo 2^32, as gzip keeps it
  return out;
}

}  // namespace http
