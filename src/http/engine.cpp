/*
 * Takes a request through two steps. Route answers the requests that need no handler and otherwise
 * returns the matching route; Run then calls that route's handler, turns an exception into a 500
 * and logs the result. The Context links both steps, carrying path parameters, status, answer and
 * errors, so Run needs the one Route has prepared.
 */
#include "http/engine.h"

#include <exception>

#include "http/guard.h"
#include "http/recovery.h"
#include "http/request_log.h"
#include "http/url.h"
#include "platform/console.h"
#include "base/format.h"

namespace http {

Engine::Engine() { DebugPrint("[WARNING] Running in debug mode: unset zorv_debug to switch to release mode.\n"); }

void Engine::GET(std::string path, std::string name, Handler handler, RunOn runOn) {
  Add("GET", std::move(path), std::move(name), std::move(handler), runOn);
}

void Engine::POST(std::string path, std::string name, Handler handler, RunOn runOn) {
  Add("POST", std::move(path), std::move(name), std::move(handler), runOn);
}

void Engine::Add(std::string method, std::string path, std::string name, Handler handler, RunOn runOn) {
  // Two middleware (request log, recovery) and the handler.
  DebugPrint(base::Format("%-6s %-25s --> %s (%d handlers)\n", method, path, name, 3));
  router_.Add(std::move(method), std::move(path), std::move(name), std::move(handler), runOn);
}

const Router::Route* Engine::Route(Context& ctx) const {
  // Comes before the table lookup, so a refused request gets 403 even when its path has no route.
  std::string refusal = RefusalReason(ctx.Method(), ctx.RequestHeaders(), checkHost_.load(std::memory_order_relaxed));
  if (!refusal.empty()) {
    ctx.SetHeader("X-Content-Type-Options", "nosniff");
    ctx.Data(403, "text/plain; charset=utf-8", refusal + "\n");
    ctx.AddError(refusal);
    Log(ctx);
    return nullptr;
  }
  if (auto match = router_.Find(ctx.Method(), ctx.Path())) {
    ctx.SetParams(std::move(match->Params));
    return match->Route;
  }
  if (ctx.Method() == "GET" || ctx.Method() == "POST") {
    if (auto to = router_.TrailingSlashTarget(ctx.Method(), ctx.Path())) {
      Redirect(ctx, *to);
      return nullptr;
    }
  }
  ctx.Data(404, "text/plain", "404 page not found");
  Log(ctx);
  return nullptr;
}

bool Engine::Run(Context& ctx, const Router::Route& route) const {
  RunChain(ctx, route.Handler);
  // Tested first: a postponed run must leave neither an answer nor a log line, because the handler
  // will run again.
  if (ctx.Postponed()) return false;
  if (ctx.PendingUpgrade()) return true;
  // A handler that only set a status, or did nothing, still gets an answer: its status with an
  // empty body.
  if (!ctx.Written()) ctx.WriteHead(ctx.Status(), 0);
  Log(ctx);
  return true;
}

// Exceptions end here, so Run carries on after a failed handler and still logs the request, now
// with status 500.
void Engine::RunChain(Context& ctx, const Handler& handler) const {
  try {
    handler(ctx);
  } catch (const std::exception& e) {
    ReportRecoveredFailure(ctx.Request(), e.what());
    ctx.AbortWithStatus(500);
  } catch (...) {
    ReportRecoveredFailure(ctx.Request(), "unknown failure");
    ctx.AbortWithStatus(500);
  }
}

void Engine::Redirect(Context& ctx, const std::string& to) const {
  const bool get = ctx.Method() == "GET";
  // 307 makes the client repeat the same method and body, which a POST needs; after a 301 clients
  // may switch to GET.
  const int status = get ? 301 : 307;
  std::string location = PathEscape(to);
  // The query is appended as it was received, since only the path went through PathEscape.
  if (!ctx.Request().Query.empty()) location += "?" + ctx.Request().Query;
  DebugPrint(base::Format("redirecting request %d: %s --> %s\n", status, ctx.Path(), to));
  ctx.SetHeader("Location", location);
  if (!get) return ctx.WriteHead(status, 0);
  std::string escaped;
  // The location also goes into an HTML attribute, so a query a=1&b=2 appears there as
  // a=1&amp;b=2.
  for (char c : location) {
    switch (c) {
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '&': escaped += "&amp;"; break;
      case '"': escaped += "&#34;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  ctx.Data(status, "text/html; charset=utf-8", "<a href=\"" + escaped + "\">Moved Permanently</a>.\n\n");
}

void Engine::Log(const Context& ctx) const {
  RequestLogEntry entry;
  entry.End = std::chrono::system_clock::now();
  entry.Status = ctx.Status();
  // Measured on the steady clock, so setting the system clock during a request does not distort
  // the latency.
  entry.Latency = std::chrono::steady_clock::now() - ctx.Start();
  entry.Client = ctx.ClientIP();
  entry.Method = ctx.Method();
  entry.Path = ctx.Path();
  entry.Errors = ctx.Errors();
  // One whole text: the stream keeps it from interleaving with the application log's lines.
  platform::WriteStdout(FormatRequestLog(entry, RequestLogColours()));
}

}  // namespace http
