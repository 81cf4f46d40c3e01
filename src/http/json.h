#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "http/json_writer.h"

// A JSON value for small answers and messages, encoded through JSONWriter. Maps are written in ascending key order;
// records keep the order their fields were added in. Plain data: safe to share read-only between threads.
namespace http {

class JSONValue {
 public:
  using List = std::vector<JSONValue>;
  using Map = std::map<std::string, JSONValue>;
  // Fields in declared order.
  using Record = std::vector<std::pair<std::string, JSONValue>>;

  JSONValue() = default;  // null
  JSONValue(std::nullptr_t) {}
  JSONValue(bool b) : value_(b) {}
  JSONValue(int v) : value_(static_cast<int64_t>(v)) {}
  JSONValue(long v) : value_(static_cast<int64_t>(v)) {}
  JSONValue(long long v) : value_(static_cast<int64_t>(v)) {}
  JSONValue(unsigned v) : value_(static_cast<int64_t>(v)) {}
  JSONValue(double v) : value_(v) {}
  JSONValue(const char* s) : value_(std::string(s)) {}
  JSONValue(std::string s) : value_(std::move(s)) {}
  JSONValue(std::string_view s) : value_(std::string(s)) {}
  JSONValue(List l) : value_(std::move(l)) {}
  JSONValue(Map m) : value_(std::move(m)) {}
  JSONValue(Record r) : value_(std::move(r)) {}
  JSONValue(std::vector<std::string> texts);

  // The compact JSON text: no blanks, no line breaks, no final line feed.
  std::string Encode() const;

 private:
  void WriteTo(JSONWriter& out) const;
  std::variant<std::nullptr_t, bool, int64_t, double, std::string, List, Map, Record> value_;
};

}  // namespace http
