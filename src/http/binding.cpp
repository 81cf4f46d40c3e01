#include "http/binding.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/beast/core/string.hpp>

#include "util/format.h"

namespace http {

namespace json = boost::json;

namespace {

using Field = RecordShape::Field;

const Field* FindField(const RecordShape& shape, std::string_view key) {
  for (const auto& f : shape.fields)
    if (f.key == key) return &f;
  for (const auto& f : shape.fields)
    if (boost::beast::iequals(f.key, key)) return &f;
  return nullptr;
}

const char* Want(const Field& field) {
  switch (field.kind) {
    case RecordShape::Kind::Text: return "string";
    case RecordShape::Kind::Texts: return "[]string";
    case RecordShape::Kind::Nested: return field.nested->name.c_str();
    case RecordShape::Kind::Bool: return "bool";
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
  const util::Error& error() const { return error_; }

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  bool on_object_begin(json::error_code&) {
    beginComposite("object", Frame::Kind::Record);
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) { return endComposite(); }
  bool on_array_begin(json::error_code&) {
    beginComposite("array", Frame::Kind::Texts);
    return true;
  }
  bool on_array_end(std::size_t, json::error_code&) { return endComposite(); }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    key_.append(s.data(), s.size());
    Frame& top = frames_.back();
    top.field = top.kind == Frame::Kind::Record ? FindField(*top.shape, key_) : nullptr;
    key_.clear();
    return true;
  }
  bool on_string_part(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    return true;
  }
  bool on_string(json::string_view s, std::size_t, json::error_code&) {
    text_.append(s.data(), s.size());
    scalar("string");
    text_.clear();
    return true;
  }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(int64_t, json::string_view, json::error_code&) { return scalar("number"); }
  bool on_uint64(uint64_t, json::string_view, json::error_code&) { return scalar("number"); }
  bool on_double(double, json::string_view, json::error_code&) { return scalar("number"); }
  bool on_bool(bool value, json::error_code&) {
    flag_ = value;
    return scalar("bool");
  }
  bool on_null(json::error_code&) { return scalar("null"); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  // An object or array being read: a record being filled, a list of texts being collected, or a value
  // that binds to nothing.
  struct Frame {
    enum class Kind { Record, Texts, Skipped } kind;
    const RecordShape* shape = nullptr;  // Record: its shape; Texts: the shape of the record it goes in
    void* record = nullptr;              // Record: the record; Texts: the list's place in its record
    const Field* field = nullptr;        // the field the value under way goes to, if any
    std::vector<std::string> texts;      // Texts: collected so far

    static Frame Record(const RecordShape* shape, void* record) { return {Kind::Record, shape, record, nullptr, {}}; }
    static Frame Texts(const RecordShape* owner, void* list, const Field* field) {
      return {Kind::Texts, owner, list, field, {}};
    }
    static Frame Skipped() { return {Kind::Skipped, nullptr, nullptr, nullptr, {}}; }
  };

  void fail(util::Error err) {
    if (!error_) error_ = std::move(err);
  }
  void typeError(std::string_view kind, const RecordShape& shape, const Field& field, std::string_view want) {
    fail(util::Error::New(
        util::Format("json: cannot unmarshal %s into field %s.%s of type %s", kind, shape.name, field.key, want)));
  }

  // An object (binds to a record) or array (binds to a list of texts) begins.
  void beginComposite(std::string_view kind, Frame::Kind binds) {
    if (frames_.empty()) {
      if (binds == Frame::Kind::Record) {
        frames_.push_back(Frame::Record(&shape_, record_));
        return;
      }
      fail(util::Error::New(util::Format("json: cannot unmarshal %s into value of type %s", kind, shape_.name)));
    } else if (Frame& top = frames_.back(); top.kind == Frame::Kind::Record && top.field) {
      const RecordShape::Kind want =
          binds == Frame::Kind::Record ? RecordShape::Kind::Nested : RecordShape::Kind::Texts;
      if (top.field->kind == want) {
        void* place = top.field->locate(top.record);
        if (binds == Frame::Kind::Record) {
          frames_.push_back(Frame::Record(top.field->nested.get(), place));
        } else {
          frames_.push_back(Frame::Texts(top.shape, place, top.field));
        }
        return;
      }
      typeError(kind, *top.shape, *top.field, Want(*top.field));
    } else if (top.kind == Frame::Kind::Texts) {
      typeError(kind, *top.shape, *top.field, "string");
    }
    frames_.push_back(Frame::Skipped());
  }

  bool endComposite() {
    Frame done = std::move(frames_.back());
    frames_.pop_back();
    if (done.kind == Frame::Kind::Texts) *static_cast<std::vector<std::string>*>(done.record) = std::move(done.texts);
    if (!frames_.empty() && frames_.back().kind == Frame::Kind::Record) frames_.back().field = nullptr;
    return true;
  }

  // A string (its text in text_), number, boolean (in flag_) or null.
  bool scalar(std::string_view kind) {
    const bool null = kind == "null";
    if (frames_.empty()) {
      if (!null)
        fail(util::Error::New(util::Format("json: cannot unmarshal %s into value of type %s", kind, shape_.name)));
      return true;
    }
    Frame& top = frames_.back();
    if (top.kind == Frame::Kind::Texts) {
      if (kind == "string" || null) {
        top.texts.push_back(null ? std::string() : text_);
      } else {
        typeError(kind, *top.shape, *top.field, "string");
      }
    } else if (top.kind == Frame::Kind::Record && top.field) {
      if (kind == "string" && top.field->kind == RecordShape::Kind::Text) {
        *static_cast<std::string*>(top.field->locate(top.record)) = text_;
      } else if (kind == "bool" && top.field->kind == RecordShape::Kind::Bool) {
        *static_cast<bool*>(top.field->locate(top.record)) = flag_;
      } else if (!null) {
        typeError(kind, *top.shape, *top.field, Want(*top.field));
      }
      top.field = nullptr;
    }
    return true;
  }

  const RecordShape& shape_;
  void* record_;
  std::vector<Frame> frames_;
  std::string key_;
  std::string text_;
  bool flag_ = false;  // the boolean under way
  util::Error error_;
};

}  // namespace

util::Error BindJSON(std::string_view body, const RecordShape& shape, void* record) {
  json::basic_parser<Binder> parser(json::parse_options(), shape, record);
  json::error_code ec;
  // Reads one value; whatever follows it is left unread.
  parser.write_some(false, body.data(), body.size(), ec);
  if (ec) return util::Error::New(ec.message());
  return parser.handler().error();
}

}  // namespace http
