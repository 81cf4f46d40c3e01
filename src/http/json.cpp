/*
 * Encodes a JSON value by walking its tree depth first. Encode creates the output string and a
 * single JsonWriter, which WriteTo hands down through nested values, so the comma state carries
 * across all levels.
 */
#include "http/json.h"

namespace http {

Json::Json(std::vector<std::string> texts) {
  List list;
  list.reserve(texts.size());
  // An empty vector still gives a list, written as [] and not as null.
  for (auto& t : texts) list.emplace_back(std::move(t));
  value_ = std::move(list);
}

std::string Json::Encode() const {
  std::string out;
  JsonWriter writer(out);
  WriteTo(writer);
  return out;
}

void Json::WriteTo(JsonWriter& out) const {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out.Null();
        } else if constexpr (std::is_same_v<T, bool>) {
          out.Bool(v);
        } else if constexpr (std::is_same_v<T, int64_t>) {
          out.Int(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          out.String(v);
        } else if constexpr (std::is_same_v<T, List>) {
          out.BeginArray();
          for (const Json& element : v) element.WriteTo(out);
          out.EndArray();
        } else {
          // Map and Record share this branch because both iterate as key and value pairs; a key
          // repeated in a Record is written each time.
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
