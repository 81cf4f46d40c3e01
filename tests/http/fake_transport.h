#pragma once

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "http/context.h"
#include "http/hijack.h"

// Records what a Context writes, reading the file parts into the body, for tests of the engine's
// answers without sockets.
struct FakeTransport : http::Transport {
  int status = 0;
  http::Headers headers;
  uint64_t content_length = 0;
  int heads = 0;
  std::string body;

  void WriteHead(int s, const http::Headers& h, uint64_t length) override {
    status = s;
    headers = h;
    content_length = length;
    ++heads;
  }
  void WriteBody(std::string_view bytes) override { body += bytes; }
  void WriteFile(int fd, uint64_t offset, uint64_t length) override {
    std::string part(length, '\0');
    if (::pread(fd, part.data(), length, static_cast<off_t>(offset)) != static_cast<ssize_t>(length))
      throw std::runtime_error("short read");
    body += part;
  }
  http::HijackedConnection Hijack() override { throw std::logic_error("not in these tests"); }
  std::string Header(std::string_view name) const { return std::string(http::FindHeader(headers, name)); }
};
