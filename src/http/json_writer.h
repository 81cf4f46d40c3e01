#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace http {

// Writes compact JSON straight onto the end of a string, placing the commas and colons itself, so that
// large answers need no value tree. Strings go out with quote and backslash escaped, \n \r \t, other
// controls as \u00xx, "<" ">" "&" and U+2028/U+2029 as \u escapes, each byte of invalid UTF-8 as
// \ufffd. The caller opens and closes in a sensible order; the writer does not check it. Not shared
// between threads; the string must outlive the writer.
class JSONWriter {
 public:
  explicit JSONWriter(std::string& out) : out_(out) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The key of the next value in the open object.
  void Key(std::string_view key);

  void String(std::string_view value);
  void Int(int64_t value);
  // A number with two decimals at most, trailing zeros dropped ("83.2", "100"); one that is not finite
  // goes as null, which JSON has instead.
  void Decimal(double value);
  void Bool(bool value);
  void Null();

  // Key, then the value.
  void Field(std::string_view key, std::string_view value) {
    Key(key);
    String(value);
  }
  void Field(std::string_view key, int64_t value) {
    Key(key);
    Int(value);
  }
  void DecimalField(std::string_view key, double value) {
    Key(key);
    Decimal(value);
  }

 private:
  void Open(char bracket);
  void Close(char bracket);
  // The comma before a value or key, unless it is the first of its container or follows its key.
  void Separate();

  std::string& out_;
  bool first_ = true;
  bool afterKey_ = false;
};

}  // namespace http
