/*
 * Turns a tree of values into JSON text by walking it depth first, with one writer passed down
 * through the recursion so that nested values append to the same string.
 */
#include "http/json.h"

namespace http {

// The strings are moved out of the by-value parameter. An empty vector becomes an empty List,
// written as "[]" and not as null.
JSONValue::JSONValue(std::vector<std::string> texts) {
  List list;
  list.reserve(texts.size());
  for (auto& t : texts) list.emplace_back(std::move(t));
  value_ = std::move(list);
}

std::string JSONValue::Encode() const {
  std::string out;
  JSONWriter writer(out);
  WriteTo(writer);
  return out;
}

void JSONValue::WriteTo(JSONWriter& out) const {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out.Null();
        } else if constexpr (std::is_same_v<T, bool>) {
          out.Bool(v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out.Int(v);
        } else if constexpr (std::is_same_v<T, double>) {
          out.Decimal(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.String(v);
        } else if constexpr (std::is_same_v<T, List>) {
          out.BeginArray();
          for (const JSONValue& element : v) element.WriteTo(out);
          out.EndArray();
        } else {
          // Map and Record both land here, since each yields key and value pairs. A key repeated
          // in a Record is written twice.
          out.BeginObject();
          for (const auto& [key, value] : v) {
            out.Key(key);
            value.WriteTo(out);
          }
          out.EndObject();
        }
      },
      value_);
}

}  // namespace http
