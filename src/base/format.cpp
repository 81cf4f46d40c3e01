/*
 * Expands a format whose arguments have already been turned into text. One pass copies plain
 * characters and, at each verb, reads the flags and width, then pads the next argument into the
 * output. The verb's letter is not checked, and surplus arguments are ignored.
 */
#include "base/format.h"

namespace base::detail {

namespace {

// Width counts characters, not bytes: UTF-8 continuation bytes add nothing.
std::size_t CharacterCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Pads text to width: on the right when left-aligned, else on the left with fill.
void AppendPadded(std::string& out, const std::string& text, std::size_t width, bool left, char fill) {
  std::size_t length = CharacterCount(text);
  // Text wider than the field is kept whole, never cut.
  std::size_t pad = width > length ? width - length : 0;
  if (left) {
    out += text;
    out.append(pad, ' ');
    return;
  }
  // The sign goes ahead of the zeros: "-5" at width 4 becomes "-005", not "00-5".
  if (fill == '0' && !text.empty() && text[0] == '-') {
    out += '-';
    out.append(pad, '0');
    out.append(text, 1);
    return;
  }
  out.append(pad, fill);
  out += text;
}

}  // namespace

std::string Format(std::string_view format, const std::string* args, std::size_t count) {
  std::string out;
  out.reserve(format.size() + 16 * count);
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    std::size_t j = i + 1;
    if (format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    bool left = false;
    char fill = ' ';
    if (format[j] == '-') {
      left = true;
      ++j;
    }
    if (j < format.size() && format[j] == '0') {
      fill = '0';
      ++j;
    }
    std::size_t width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
    // A verb cut short by the end, such as "%5", is copied as written and takes no argument.
    if (j == format.size()) {
      out.append(format.substr(i));
      break;
    }
    if (next < count) {
      AppendPadded(out, args[next++], width, left, fill);
    } else {
      // With one argument, the second verb of "%d %d" comes out as "%!d(MISSING)".
      out += "%!";
      out += format[j];
      out += "(MISSING)";
    }
    i = j;
  }
  return out;
}

}  // namespace base::detail
