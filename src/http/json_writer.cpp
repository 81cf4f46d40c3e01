/*
 * Appends JSON tokens to the caller's string, with two flags standing in for a stack of open
 * containers. Keys and values call Separate first, which writes a comma if one is due and clears
 * both flags. For {"a":1,"b":2}, Open sets first_, so "a" gets no comma; Key sets afterKey_, so 1
 * gets none; "b" finds both clear and gets one.
 */
#include "http/json_writer.h"

#include <cmath>

#include <charconv>

#include "base/text.h"

namespace http {

namespace {

bool IsPlainAscii(unsigned char c) {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
}

void AppendUnicodeEscape(std::string& out, unsigned char c) {
  out += "\\u00";
  base::AppendHexByte(out, c);
}

void AppendJSONString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    // Plain ASCII goes out in runs; only the bytes below need a look of their own.
    std::size_t run = i;
    while (run < text.size() && IsPlainAscii(static_cast<unsigned char>(text[run]))) ++run;
    out.append(text, i, run - i);
    i = run;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            AppendUnicodeEscape(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const std::size_t n = base::UTF8SequenceLength(text, i);
    if (n == 0) {
      out += "\\ufffd";
      // Only one byte is skipped, so a valid character right after a bad byte is kept.
      ++i;
      continue;
    }
    const std::string_view seq = text.substr(i, n);
    // These two are legal in JSON but end a line in older JavaScript string literals.
    if (seq == "\xE2\x80\xA8")
      out += "\\u2028";
    else if (seq == "\xE2\x80\xA9")
      out += "\\u2029";
    else
      out += seq;
    i += n;
  }
  out += '"';
}

}  // namespace

void JSONWriter::Key(std::string_view key) {
  Separate();
  AppendJSONString(out_, key);
  out_ += ':';
  afterKey_ = true;
}

void JSONWriter::String(std::string_view value) {
  Separate();
  AppendJSONString(out_, value);
}

void JSONWriter::Int(int64_t value) {
  Separate();
  // The longest int64_t takes 20 characters with its sign.
  char digits[24];
  out_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void JSONWriter::Decimal(double value) {
  // Null separates for itself; a Separate before it would leave a stray comma.
  if (!std::isfinite(value)) return Null();
  Separate();
  char digits[48];
  char* end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2).ptr;
  while (end[-1] == '0') --end;
  // The zeros stop at the point, so 100.00 becomes "100." and then "100", while -0.001 ends as
  // "-0" and is written as "0".
  if (end[-1] == '.') --end;
  // "-0" reads as a number too, but shows a sign that means nothing.
  const bool negativeZero = end - digits == 2 && digits[0] == '-' && digits[1] == '0';
  out_.append(negativeZero ? digits + 1 : digits, end);
}

void JSONWriter::Bool(bool value) {
  Separate();
  out_ += value ? "true" : "false";
}

void JSONWriter::Null() {
  Separate();
  out_ += "null";
}

void JSONWriter::Open(char bracket) {
  Separate();
  out_ += bracket;
  first_ = true;
}

void JSONWriter::Close(char bracket) {
  out_ += bracket;
  // A closed container is itself an element of its parent, so whatever follows needs a comma, even
  // after an empty one.
  first_ = false;
  afterKey_ = false;
}

void JSONWriter::Separate() {
  if (!first_ && !afterKey_) out_ += ',';
  first_ = false;
  afterKey_ = false;
}

}  // namespace http
