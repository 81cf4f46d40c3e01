#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "http/json_writer.h"

// A JSON value for small answers and messages, encoded through JsonWriter. Maps are written in ascending key order;
// records keep the order their fields were added in. Plain data: safe to share read-only between threads.
namespace http {

class Json {
 public:
  using List = std::vector<Json>;
  using Map = std::map<std::string, Json>;
  // Fields in declared order.
  using Record = std::vector<std::pair<std::string, Json>>;

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool b) : value_(b) {}
  Json(int v) : value_(static_cast<int64_t>(v)) {}
  Json(long v) : value_(static_cast<int64_t>(v)) {}
  Json(long long v) : value_(static_cast<int64_t>(v)) {}
  Json(unsigned v) : value_(static_cast<int64_t>(v)) {}
  Json(const char* s) : value_(std::string(s)) {}
  Json(std::string s) : value_(std::move(s)) {}
  Json(std::string_view s) : value_(std::string(s)) {}
  Json(List l) : value_(std::move(l)) {}
  Json(Map m) : value_(std::move(m)) {}
  Json(Record r) : value_(std::move(r)) {}
  Json(std::vector<std::string> texts);

  // The compact JSON text: no blanks, no line breaks, no final line feed.
  std::string Encode() const;

 private:
  void WriteTo(JsonWriter& out) const;
  std::variant<std::nullptr_t, bool, int64_t, std::string, List, Map, Record> value_;
};

}  // namespace http
