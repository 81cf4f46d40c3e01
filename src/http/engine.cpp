#include "http/engine.h"

#include <exception>

#include "http/guard.h"
#include "http/recovery.h"
#include "http/request_log.h"
#include "http/url.h"
#include "platform/console.h"
#include "util/format.h"

namespace http {

Engine::Engine() { DebugPrint("[WARNING] Running in debug mode: unset zorv_debug to switch to release mode.\n"); }

void Engine::GET(std::string path, std::string name, Handler handler, RunOn run_on) {
  Add("GET", std::move(path), std::move(name), std::move(handler), run_on);
}

void Engine::POST(std::string path, std::string name, Handler handler, RunOn run_on) {
  Add("POST", std::move(path), std::move(name), std::move(handler), run_on);
}

void Engine::Add(std::string method, std::string path, std::string name, Handler handler, RunOn run_on) {
  // Two middleware (request log, recovery) and the handler.
  DebugPrint(util::Format("%-6s %-25s --> %s (%d handlers)\n", method, path, name, 3));
  router_.Add(std::move(method), std::move(path), std::move(name), std::move(handler), run_on);
}

const Router::Route* Engine::Route(Context& ctx) const {
  std::string refusal = RefusalReason(ctx.Method(), ctx.RequestHeaders(), check_host_.load(std::memory_order_relaxed));
  if (!refusal.empty()) {
    ctx.SetHeader("X-Content-Type-Options", "nosniff");
    ctx.Data(403, "text/plain; charset=utf-8", refusal + "\n");
    ctx.AddError(refusal);
    Log(ctx);
    return nullptr;
  }
  if (auto match = router_.Find(ctx.Method(), ctx.Path())) {
    ctx.SetParams(std::move(match->params));
    return match->route;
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

void Engine::Run(Context& ctx, const Router::Route& route) const {
  RunChain(ctx, route.handler);
  if (ctx.upgrade()) return;
  if (!ctx.Written()) ctx.WriteHead(ctx.status(), 0);
  Log(ctx);
}

void Engine::RunChain(Context& ctx, const Handler& handler) const {
  try {
    handler(ctx);
  } catch (const std::exception& e) {
    ReportRecoveredFailure(ctx.request(), e.what());
    ctx.AbortWithStatus(500);
  } catch (...) {
    ReportRecoveredFailure(ctx.request(), "unknown failure");
    ctx.AbortWithStatus(500);
  }
}

void Engine::Redirect(Context& ctx, const std::string& to) const {
  const bool get = ctx.Method() == "GET";
  const int status = get ? 301 : 307;
  std::string location = PathEscape(to);
  if (!ctx.request().query.empty()) location += "?" + ctx.request().query;
  DebugPrint(util::Format("redirecting request %d: %s --> %s\n", status, ctx.Path(), to));
  ctx.SetHeader("Location", location);
  if (!get) return ctx.WriteHead(status, 0);
  std::string escaped;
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
  entry.end = std::chrono::system_clock::now();
  entry.status = ctx.status();
  entry.latency = std::chrono::steady_clock::now() - ctx.start();
  entry.client = ctx.ClientIP();
  entry.method = ctx.Method();
  entry.path = ctx.Path();
  entry.errors = ctx.errors();
  // One whole text: the stream keeps it from interleaving with the application log's lines.
  util::WriteStdout(FormatRequestLog(entry, RequestLogColours()));
}

}  // namespace http
