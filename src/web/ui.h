#pragma once

#include <string>
#include <string_view>

#include "http/context.h"
#include "http/engine.h"
#include "web/embedded_assets.h"

// Serving the browser front end: GET "/" answers the page, GET "/ui/..." its scripts, styles and images,
// all from the binary. Handlers run on any connection's thread; they only read constant data.
namespace web {

// Registers one exact route per embedded asset.
void AddUIRoutes(http::Engine& engine);

// Answers one asset: 304 when If-None-Match names its tag, else the bytes, with the page headers.
void ServeAsset(http::Context& ctx, const EmbeddedAsset& asset);

// The page's policy: everything from its own origin only, the WebSocket included, never framed. host is
// the request's Host header, named for the WebSocket when it is a plain host[:port].
std::string ContentSecurityPolicy(std::string_view host);

// True when an If-None-Match value lists etag (weak or strong) or is "*".
bool ETagMatches(std::string_view ifNoneMatch, std::string_view etag);

}  // namespace web
