#pragma once

#include <atomic>
#include <string>
#include <string_view>

#include "http/context.h"
#include "http/router.h"

namespace http {

// The HTTP engine: the route table and the chain every request runs through (request log, recovery,
// handler), the refusals, the trailing-slash redirects and the 404 answer. Routes are added before
// serving; while serving, any thread may call the rest at once: they only read.
class Engine {
 public:
  Engine();

  // Registers a route; name is the handler's name for the debug listing.
  void GET(std::string path, std::string name, Handler handler, RunOn runOn = RunOn::Pool);
  void POST(std::string path, std::string name, Handler handler, RunOn runOn = RunOn::Pool);

  // Turns the Host header check on (while listening on loopback). Set before serving.
  void CheckHost(bool on) { checkHost_.store(on, std::memory_order_relaxed); }

  // Answers and logs what needs no handler (refusals, redirects, 404) and returns nullptr; else returns
  // the request's route, with its path parameters set on ctx.
  const Router::Route* Route(Context& ctx) const;
  // Runs the chain of the route Route returned and logs the request, unless the handler asked for a
  // WebSocket upgrade: that request is logged with Log when its connection ends. False, with nothing
  // answered or logged, when the handler postponed the request (see RunOn::Loop).
  bool Run(Context& ctx, const Router::Route& route) const;
  void Log(const Context& ctx) const;

 private:
  void Add(std::string method, std::string path, std::string name, Handler handler, RunOn runOn);
  void RunChain(Context& ctx, const Handler& handler) const;
  void Redirect(Context& ctx, const std::string& to) const;

  Router router_;
  std::atomic<bool> checkHost_{false};
};

}  // namespace http
