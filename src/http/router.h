#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http {

class Context;
using Handler = std::function<void(Context&)>;
using Params = std::vector<std::pair<std::string, std::string>>;

// Where a route's handler runs. Pool, the default: on the bounded pool of handler threads, for anything
// that may block (files, locks, folder walks). Loop: on the connection's I/O thread, for handlers that are
// cheap and never wait; one that finds it would have to (a lock held elsewhere, work to do first) says so
// with Context::Postpone and runs again on the pool, saving the pool's hop for every answer that needs no
// waiting.
enum class RunOn { Pool, Loop };

// The route table: method plus a path whose ":name" segments are parameters, matched against the
// percent-decoded path. Built once before serving, then only read (safe from any thread).
class Router {
 public:
  struct Route {
    std::string Method;
    std::string Path;
    std::string Name;
    http::Handler Handler;
    http::RunOn RunOn;
    std::vector<std::string> Segments;
  };
  struct Match {
    const Router::Route* Route;
    http::Params Params;
  };

  void Add(std::string method, std::string path, std::string name, Handler handler, RunOn runOn = RunOn::Pool);
  std::optional<Match> Find(std::string_view method, std::string_view path) const;
  // Where a trailing-slash redirect sends the path: a route of the method without (or with) the final
  // slash, or a slash that ends the path just where a route continues with a parameter.
  std::optional<std::string> TrailingSlashTarget(std::string_view method, std::string_view path) const;

 private:
  bool ContinuesWithParam(std::string_view method, std::string_view path) const;
  std::vector<Route> routes_;
};

}  // namespace http
