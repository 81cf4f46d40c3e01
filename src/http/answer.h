#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/open_file.h"

namespace http {

using Header = std::pair<std::string, std::string>;
using Headers = std::vector<Header>;

// The value of the first header called name (letter case ignored), or "".
std::string_view FindHeader(const Headers& headers, std::string_view name);

// length bytes of the answer's file from offset, copied to the socket by the kernel.
struct FileRange {
  uint64_t Offset = 0;
  uint64_t Length = 0;
};

// Text kept by its owner and shared with the answers that send it, so a large body is never copied.
using SharedText = std::shared_ptr<const std::string>;
using BodyPart = std::variant<std::string, SharedText, FileRange>;

// The bytes of a text part, or null for a file part.
inline const std::string* TextOf(const BodyPart& part) {
  if (const auto* text = std::get_if<std::string>(&part)) return text;
  if (const auto* shared = std::get_if<SharedText>(&part)) return shared->get();
  return nullptr;
}

// What a handler answers: the head and the body, in the order written. The connection writes it once
// the handler has returned; the engine adds Date, Content-Length and Connection to the head.
struct Answer {
  int Status = 200;
  http::Headers Headers;
  uint64_t ContentLength = 0;
  std::vector<BodyPart> Body;
  std::shared_ptr<const platform::OpenFile> File;  // what the FileRange parts read
};

}  // namespace http
