/*
 * Copies a finished answer out of a Context and joins its body parts, in order, into one string
 * that a test can compare. Everything happens in the constructor, so the record can outlive the
 * Context.
 */
#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>
#include <variant>

#include "http/context.h"

// What a Context answered, with the file parts read into the body, for tests of the engine's answers
// without sockets.
struct RecordedAnswer {
  int Status = 0;
  http::Headers Headers;
  uint64_t ContentLength = 0;
  bool Written = false;
  std::string Body;

  explicit RecordedAnswer(const http::Context& ctx)
      : Status(ctx.Answer().Status),
        Headers(ctx.Answer().Headers),
        ContentLength(ctx.Answer().ContentLength),
        Written(ctx.Written()) {
    for (const auto& part : ctx.Answer().Body) {
      if (const std::string* bytes = http::TextOf(part)) {
        Body += *bytes;
        continue;
      }
      // A part that is not text must be a file range; std::get throws otherwise.
      const auto& range = std::get<http::FileRange>(part);
      std::string read(range.Length, '\0');
      // pread takes its own offset, so ranges may come in any order. A short read throws, or the
      // zero bytes left in the buffer would pass for content.
      if (::pread(ctx.Answer().File->Descriptor(), read.data(), range.Length, static_cast<off_t>(range.Offset)) !=
          static_cast<ssize_t>(range.Length))
        throw std::runtime_error("short read");
      Body += read;
    }
  }
  std::string Header(std::string_view name) const { return std::string(http::FindHeader(Headers, name)); }
};
