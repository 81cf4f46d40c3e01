#include "http/binding.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/beast/core/string.hpp>

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/format.h"

namespace http {

namespace json = boost::json;

namespace {

using Field = RecordShape::Field;

const Field* FindField(const RecordShape& shape, std::string_view key) {
  for (const auto& f : shape.Fields)
    if (f.Key == key) return &f;
  for (const auto& f : shape.Fields)
    if (boost::beast::iequals(f.Key, key)) return &f;
  return nullptr;
}

const char* Want(const Field& field) {
  switch (field.Kind) {
    case RecordShape::Kind::Text: return "string";
    case RecordShape::Kind::Texts: return "[]string";
    case RecordShape::Kind::Nested: return field.Nested->Name.c_str();
    case RecordShape::Kind::Bool: return "bool";
    case RecordShape::Kind::Int: return "int32";
  }
  return "value";
}

// Fills a record as the parser reads, so that every occurrence of a key is seen: the first value of a
// wrong type is the error, whatever a later duplicate of its key holds. Keys match exactly first, then
// without regard to letter case; unknown keys are skipped; null leaves a field as it is; a later
// duplicate wins. The parser's handler: its callbacks always go on, so that a malformed document is
// reported as such even after a binding error.
class Binder {
 public:
  static constexpr std::size_t max_array_size = -1;
  static constexpr std::size_t max_object_size = -1;
  static constexpr std::size_t max_string_size = -1;
  static constexpr std::size_t max_key_size = -1;

  Binder(const RecordShape& shape, void* record) : shape_(shape), record_(record) {}
  const base::Error& Error() const { return error_; }

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    BeginComposite("object", Frame::Holds::Record);
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) { return EndComposite(); }
  bool on_array_begin(json::error_code&) {
    BeginComposite("array", Frame::Holds::Texts);
    return true;
  }
  bool on_array_end(std::size_t, json::error_code&) { return EndComposite(); }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    key_.append(s.data(), s.size());
    Frame& top = frames_.back();
    top.Field = top.Kind == Frame::Holds::Record ? FindField(*top.Shape, key_) : nullptr;
    key_.clear();
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    Scalar("string");
    text_.clear();
    return true;
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(int64_t value, json::string_view, json::error_code&) { return Number(static_cast<double>(value)); }
  bool on_uint64(uint64_t value, json::string_view, json::error_code&) { return Number(static_cast<double>(value)); }
  bool on_double(double value, json::string_view, json::error_code&) { return Number(value); }
  bool on_bool(bool value, json::error_code&) {
    flag_ = value;
    return Scalar("bool");
  }
  bool on_null(json::error_code&) { return Scalar("null"); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // An object or array being read: a record being filled, a list of texts being collected, or a value
  // that binds to nothing.
  struct Frame {
    enum class Holds { Record, Texts, Skipped };
    Holds Kind;
    const RecordShape* Shape = nullptr;         // Record: its shape; Texts: the shape of the record it goes in
    void* Record = nullptr;                     // Record: the record; Texts: the list's place in its record
    const RecordShape::Field* Field = nullptr;  // the field the value under way goes to, if any
    std::vector<std::string> Texts;             // Texts: collected so far

    static Frame ForRecord(const RecordShape* shape, void* record) {
      return {Holds::Record, shape, record, nullptr, {}};
    }
    static Frame ForTexts(const RecordShape* owner, void* list, const RecordShape::Field* field) {
      return {Holds::Texts, owner, list, field, {}};
    }
    static Frame ForSkipped() { return {Holds::Skipped, nullptr, nullptr, nullptr, {}}; }
  };

  void Fail(base::Error err) {
    if (!error_) error_ = std::move(err);
  }
  void TypeError(std::string_view kind, const RecordShape& shape, const Field& field, std::string_view want) {
    Fail(base::Error::New(
        base::Format("json: cannot unmarshal %s into field %s.%s of type %s", kind, shape.Name, field.Key, want)));
  }

  // An object (binds to a record) or array (binds to a list of texts) begins.
  void BeginComposite(std::string_view kind, Frame::Holds binds) {
    if (frames_.empty()) {
      if (binds == Frame::Holds::Record) {
        frames_.push_back(Frame::ForRecord(&shape_, record_));
        return;
      }
      Fail(base::Error::New(base::Format("json: cannot unmarshal %s into value of type %s", kind, shape_.Name)));
    } else if (Frame& top = frames_.back(); top.Kind == Frame::Holds::Record && top.Field) {
      const RecordShape::Kind want =
          binds == Frame::Holds::Record ? RecordShape::Kind::Nested : RecordShape::Kind::Texts;
      if (top.Field->Kind == want) {
        void* place = top.Field->Locate(top.Record);
        if (binds == Frame::Holds::Record) {
          frames_.push_back(Frame::ForRecord(top.Field->Nested.get(), place));
        } else {
          frames_.push_back(Frame::ForTexts(top.Shape, place, top.Field));
        }
        return;
      }
      TypeError(kind, *top.Shape, *top.Field, Want(*top.Field));
    } else if (top.Kind == Frame::Holds::Texts) {
      TypeError(kind, *top.Shape, *top.Field, "string");
    }
    frames_.push_back(Frame::ForSkipped());
  }

  bool EndComposite() {
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (done.Kind == Frame::Holds::Texts) *static_cast<std::vector<std::string>*>(done.Record) = std::move(done.Texts);
    if (!frames_.empty() && frames_.back().Kind == Frame::Holds::Record) frames_.back().Field = nullptr;
    return true;
  }

  // Every whole number of 32 bits is a double exactly; a bigger one fits no field.
  bool Number(double value) {
    const bool whole = value == std::trunc(value) && value >= INT32_MIN && value <= INT32_MAX;
    whole_ = whole ? std::optional<int32_t>(static_cast<int32_t>(value)) : std::nullopt;
    return Scalar("number");
  }

  // A string (its text in text_), number (a whole one in whole_), boolean (in flag_) or null.
  bool Scalar(std::string_view kind) {
    const bool null = kind == "null";
    if (frames_.empty()) {
      if (!null)
        Fail(base::Error::New(base::Format("json: cannot unmarshal %s into value of type %s", kind, shape_.Name)));
      return true;
    }
    Frame& top = frames_.back();
    if (top.Kind == Frame::Holds::Texts) {
      if (kind == "string" || null) {
        top.Texts.push_back(null ? std::string() : text_);
      } else {
        TypeError(kind, *top.Shape, *top.Field, "string");
      }
    } else if (top.Kind == Frame::Holds::Record && top.Field) {
      if (kind == "string" && top.Field->Kind == RecordShape::Kind::Text) {
        *static_cast<std::string*>(top.Field->Locate(top.Record)) = text_;
      } else if (kind == "bool" && top.Field->Kind == RecordShape::Kind::Bool) {
        *static_cast<bool*>(top.Field->Locate(top.Record)) = flag_;
      } else if (kind == "number" && whole_ && top.Field->Kind == RecordShape::Kind::Int) {
        *static_cast<int32_t*>(top.Field->Locate(top.Record)) = *whole_;
      } else if (!null) {
        TypeError(kind, *top.Shape, *top.Field, Want(*top.Field));
      }
      top.Field = nullptr;
    }
    return true;
  }

  const RecordShape& shape_;
  void* record_;
  std::vector<Frame> frames_;
  std::string key_;
  std::string text_;
  bool flag_ = false;             // the boolean under way
  std::optional<int32_t> whole_;  // the number under way, when it is whole and fits
  base::Error error_;
};

}  // namespace

base::Error BindJSON(std::string_view body, const RecordShape& shape, void* record) {
  json::basic_parser<Binder> parser(json::parse_options(), shape, record);
  json::error_code ec;
  // Reads one value; whatever follows it is left unread.
  parser.write_some(false, body.data(), body.size(), ec);
  if (ec) return base::Error::New(ec.message());
  return parser.handler().Error();
}

}  // namespace http
