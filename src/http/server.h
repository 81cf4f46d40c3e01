#pragma once

#include <string_view>

#include "http/engine.h"
#include "util/error.h"

namespace http {

// Serves engine on address, "host:port". An empty host listens on loopback only: 127.0.0.1 and ::1
// (::1 skipped where the machine has no IPv6; with port 0 it takes the port 127.0.0.1 got); the Host
// check is on while the address is loopback. Each connection gets a thread of its own with blocking
// I/O, keep-alive and pipelining. Blocks while serving; returns the error that stops it, e.g.
// "listen tcp 127.0.0.1:8080: bind: Address already in use".
util::Error Serve(Engine& engine, std::string_view address);

}  // namespace http
