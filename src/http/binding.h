#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Body binding: fills a record from one JSON value. A handler describes its record once:
//
//   struct IDsAndOption { std::vector<std::string> ids; Option option; };
//   static const auto kIDsAndOption = http::Record<IDsAndOption>("IDsAndOption")
//       .Texts("ids", &IDsAndOption::ids).Nested("option", &IDsAndOption::option, kOption);
//
// Keys match exactly first, then without regard to letter case; unknown keys are ignored; null or a
// missing key leaves a field as it is; a later duplicate wins.
namespace http {

// The type-erased description the binder walks.
struct RecordShape {
  enum class Kind { Text, Texts, Nested, Bool, Int };
  struct Field {
    std::string Key;
    RecordShape::Kind Kind;
    std::function<void*(void* record)> Locate;  // the field's address inside a record
    std::shared_ptr<const RecordShape> Nested;
  };
  std::string Name;
  std::vector<Field> Fields;
};

template <class T>
class Record {
 public:
  explicit Record(std::string name) : shape_(std::make_shared<RecordShape>()) { shape_->Name = std::move(name); }

  Record& Text(std::string key, std::string T::*member) {
    return Add(std::move(key), RecordShape::Kind::Text, member, nullptr);
  }
  Record& Bool(std::string key, bool T::*member) {
    return Add(std::move(key), RecordShape::Kind::Bool, member, nullptr);
  }
  // A whole number that fits: 80 and 80.0, not 80.5.
  Record& Int(std::string key, int32_t T::*member) {
    return Add(std::move(key), RecordShape::Kind::Int, member, nullptr);
  }
  Record& Texts(std::string key, std::vector<std::string> T::*member) {
    return Add(std::move(key), RecordShape::Kind::Texts, member, nullptr);
  }
  template <class U>
  Record& Nested(std::string key, U T::*member, const Record<U>& inner) {
    return Add(std::move(key), RecordShape::Kind::Nested, member, inner.Shape());
  }

  std::shared_ptr<const RecordShape> Shape() const { return shape_; }

 private:
  template <class M>
  Record& Add(std::string key, RecordShape::Kind kind, M T::*member, std::shared_ptr<const RecordShape> nested) {
    shape_->Fields.push_back({std::move(key), kind,
                              [member](void* record) -> void* { return &(static_cast<T*>(record)->*member); },
                              std::move(nested)});
    return *this;
  }
  std::shared_ptr<RecordShape> shape_;
};

// Reads one JSON value from body (bytes after it are not read) into record, described by shape. The error
// says what was wrong: the JSON parser's text, or which key had the wrong type.
base::Error BindJSON(std::string_view body, const RecordShape& shape, void* record);

template <class T>
base::Error BindJSON(std::string_view body, const Record<T>& shape, T& record) {
  return BindJSON(body, *shape.Shape(), &record);
}

}  // namespace http
