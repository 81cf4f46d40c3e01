#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "http/context.h"

// What a Context answered, with the file parts read into the body, for tests of the engine's answers
// without sockets.
struct RecordedAnswer {
  int status = 0;
  http::Headers headers;
  uint64_t content_length = 0;
  bool written = false;
  std::string body;

  explicit RecordedAnswer(const http::Context& ctx)
      : status(ctx.answer().status),
        headers(ctx.answer().headers),
        content_length(ctx.answer().content_length),
        written(ctx.Written()) {
    for (const auto& part : ctx.answer().body) {
      if (const std::string* bytes = http::TextOf(part)) {
        body += *bytes;
        continue;
      }
      const auto& range = std::get<http::FileRange>(part);
      std::string read(range.length, '\0');
      if (::pread(ctx.answer().file->descriptor(), read.data(), range.length, static_cast<off_t>(range.offset)) !=
          static_cast<ssize_t>(range.length))
        throw std::runtime_error("short read");
      body += read;
    }
  }
  std::string Header(std::string_view name) const { return std::string(http::FindHeader(headers, name)); }
};
