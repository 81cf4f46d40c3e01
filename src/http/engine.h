#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "http/context.h"
#include "http/router.h"

namespace http {

// The HTTP engine: the route table and the chain every request runs through (request log, recovery,
// handler), the trailing-slash redirects and the 404 answer. Routes are added before serving; while
// serving, Handle runs on every connection's thread at once and only reads.
class Engine {
 public:
  Engine();

  // Registers a route; name is the handler's name for the debug listing.
  void GET(std::string path, std::string name, Handler handler);
  void POST(std::string path, std::string name, Handler handler);

  // Turns the Host header check on (while listening on loopback). Set before serving.
  void CheckHost(bool on) { check_host_.store(on, std::memory_order_relaxed); }

  // Answers one request. A hijacked request is not logged here: the engine's connection loop closes
  // the connection first and then calls Log.
  void Handle(Context& ctx) const;
  void Log(const Context& ctx) const;

  const Router& router() const { return router_; }

 private:
  void Add(std::string method, std::string path, std::string name, Handler handler);
  void RunChain(Context& ctx, const Handler& handler) const;
  void Redirect(Context& ctx, const std::string& to) const;

  Router router_;
  std::atomic<bool> check_host_{false};
};

}  // namespace http
