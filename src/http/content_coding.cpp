#include "http/content_coding.h"

#include <zlib.h>

#include <optional>

#include "util/text.h"

namespace http {

namespace {

// The weight of one element of the list, "token" or "token;q=0.5": nullopt when malformed, which counts
// as not acceptable.
std::optional<double> Weight(std::string_view parameters) {
  double weight = 1;
  while (!parameters.empty()) {
    const std::size_t semicolon = parameters.find(';');
    const std::string_view parameter = util::TrimBlanks(parameters.substr(0, semicolon));
    parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
    if (parameter.size() < 2 || util::AsciiLower(parameter.substr(0, 2)) != "q=") continue;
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

}  // namespace

bool AcceptsGzip(std::string_view acceptEncoding) {
  std::optional<bool> named, any;
  while (!acceptEncoding.empty()) {
    const std::size_t comma = acceptEncoding.find(',');
    const std::string_view element = acceptEncoding.substr(0, comma);
    acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const std::size_t semicolon = element.find(';');
    const std::string coding = util::AsciiLower(util::TrimBlanks(element.substr(0, semicolon)));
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

std::pair<std::string, util::Error> Gzip(std::string_view text) {
  // zlib counts in 32 bits on some systems; no answer is this large.
  if (text.size() > (1u << 30)) return {std::string(), util::Error::New("gzip: text too long")};
  z_stream stream{};
  // 15 bits of window plus 16: a gzip header and trailer around the deflated bytes.
  if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return {std::string(), util::Error::New("gzip: not enough memory")};
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  // The bound leaves room for all of it: one call finishes the stream.
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return {std::string(), util::Error::New("gzip: deflate failed")};
  return {std::move(out), util::Error()};
}

}  // namespace http
