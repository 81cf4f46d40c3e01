#include "http/binding.h"

#include <boost/json.hpp>
#include <strings.h>

#include "util/format.h"

namespace http {

namespace json = boost::json;

namespace {

const char* KindName(const json::value& v) {
  switch (v.kind()) {
    case json::kind::null: return "null";
    case json::kind::bool_: return "bool";
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: return "number";
    case json::kind::string: return "string";
    case json::kind::array: return "array";
    case json::kind::object: return "object";
  }
  return "value";
}

util::Error TypeError(const json::value& v, const RecordShape& shape, std::string_view key, std::string_view want) {
  return util::Error::New(util::Format("json: cannot unmarshal %s into field %s.%s of type %s", KindName(v),
                                       shape.name, key, want));
}

const RecordShape::Field* FindField(const RecordShape& shape, std::string_view key) {
  for (const auto& f : shape.fields)
    if (f.key == key) return &f;
  for (const auto& f : shape.fields)
    if (f.key.size() == key.size() && strncasecmp(f.key.data(), key.data(), key.size()) == 0) return &f;
  return nullptr;
}

util::Error Fill(const json::object& object, const RecordShape& shape, void* record);

util::Error FillField(const json::value& v, const RecordShape& shape, const RecordShape::Field& field, void* record) {
  if (v.is_null()) return {};
  void* target = field.locate(record);
  switch (field.kind) {
    case RecordShape::Kind::Text:
      if (!v.is_string()) return TypeError(v, shape, field.key, "string");
      *static_cast<std::string*>(target) = std::string(v.get_string());
      return {};
    case RecordShape::Kind::Texts: {
      if (!v.is_array()) return TypeError(v, shape, field.key, "[]string");
      std::vector<std::string> texts;
      for (const json::value& item : v.get_array()) {
        if (item.is_null()) {
          texts.emplace_back();
          continue;
        }
        if (!item.is_string()) return TypeError(item, shape, field.key, "string");
        texts.emplace_back(item.get_string());
      }
      *static_cast<std::vector<std::string>*>(target) = std::move(texts);
      return {};
    }
    case RecordShape::Kind::Nested:
      if (!v.is_object()) return TypeError(v, shape, field.key, field.nested->name);
      return Fill(v.get_object(), *field.nested, target);
  }
  return {};
}

util::Error Fill(const json::object& object, const RecordShape& shape, void* record) {
  for (const auto& [key, value] : object) {
    const RecordShape::Field* field = FindField(shape, key);
    if (!field) continue;
    if (util::Error err = FillField(value, shape, *field, record)) return err;
  }
  return {};
}

}  // namespace

util::Error BindJSON(std::string_view body, const RecordShape& shape, void* record) {
  json::parser parser;
  boost::system::error_code ec;
  parser.write_some(body.data(), body.size(), ec);
  if (ec) return util::Error::New(ec.message());
  json::value value = parser.release();
  if (value.is_null()) return {};
  if (!value.is_object())
    return util::Error::New(util::Format("json: cannot unmarshal %s into value of type %s", KindName(value), shape.name));
  return Fill(value.get_object(), shape, record);
}

}  // namespace http
