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
  uint64_t offset = 0;
  uint64_t length = 0;
};

// What a handler answers: the head and the body, in the order written. The connection writes it once
// the handler has returned; the engine adds Date, Content-Length and Connection to the head.
struct Answer {
  int status = 200;
  Headers headers;
  uint64_t content_length = 0;
  std::vector<std::variant<std::string, FileRange>> body;
  std::shared_ptr<const OpenFile> file;  // what the FileRange parts read
};

}  // namespace http
