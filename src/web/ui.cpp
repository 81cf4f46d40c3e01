#include "web/ui.h"

#include <algorithm>

#include "base/text.h"

namespace web {

namespace {

// Letters, digits and the punctuation of a name, an IPv4 or a bracketed IPv6 address with a port: a
// Host header that could bend the policy's syntax is left out of it.
bool IsPlainHost(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == ':' || c == '[' || c == ']';
  });
}

}  // namespace

std::string ContentSecurityPolicy(std::string_view host) {
  // 'self' covers the page's own WebSocket in current browsers; the explicit ws: source is for the rest.
  std::string connect = "connect-src 'self'";
  if (IsPlainHost(host)) connect += " ws://" + std::string(host);
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; " + connect +
         "; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

bool ETagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  while (!ifNoneMatch.empty()) {
    const std::size_t comma = ifNoneMatch.find(',');
    std::string_view tag = base::TrimBlanks(ifNoneMatch.substr(0, comma));
    if (tag == "*") return true;
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    if (tag == etag) return true;
    if (comma == std::string_view::npos) break;
    ifNoneMatch.remove_prefix(comma + 1);
  }
  return false;
}

void ServeAsset(http::Context& ctx, const EmbeddedAsset& asset) {
  ctx.SetHeader("Content-Security-Policy", ContentSecurityPolicy(ctx.GetHeader("Host")));
  ctx.SetHeader("X-Content-Type-Options", "nosniff");
  ctx.SetHeader("Referrer-Policy", "no-referrer");
  ctx.SetHeader("ETag", std::string(asset.Etag));
  // Asked again each time, answered 304 while unchanged: a new binary's page is never stale.
  ctx.SetHeader("Cache-Control", "no-cache");
  if (ETagMatches(ctx.GetHeader("If-None-Match"), asset.Etag)) return ctx.AbortWithStatus(304);
  ctx.Data(200, asset.ContentType, asset.Bytes);
}

void AddUIRoutes(http::Engine& engine) {
  // Answered from memory, on the I/O thread.
  for (const EmbeddedAsset& asset : EmbeddedAssets())
    engine.GET(
        std::string(asset.Path), "web.ServeAsset", [&asset](http::Context& ctx) { ServeAsset(ctx, asset); },
        http::RunOn::Loop);
}

}  // namespace web
