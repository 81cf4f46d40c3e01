/*
 * Keeps routes in a list and finds one by comparing path segments in the order the routes were
 * added, so the first match wins. Add splits a route's path once; lookups split the requested path
 * the same way and share PrefixMatches. Find needs equal segment counts, while the trailing-slash
 * search also considers longer routes.
 */
#include "http/router.h"

namespace http {

namespace {

// "/a/b" -> {"a","b"}; "/" -> {""}; "/a/" -> {"a",""}.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  // Drops the leading slash, so the path must not be empty. The resulting views point into the
  // caller's text, which must outlive them.
  path.remove_prefix(1);
  for (;;) {
    std::size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return out;
    path.remove_prefix(slash + 1);
  }
}

bool IsParam(std::string_view segment) { return !segment.empty() && segment[0] == ':'; }

// Matches the first got.size() segments of a route; params must be non-empty.
bool PrefixMatches(const std::vector<std::string>& route, const std::vector<std::string_view>& got, Params* params) {
  // The route must have at least as many segments as got; both callers check this first.
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (IsParam(route[i])) {
      if (got[i].empty()) return false;
      // Drops the colon: ":id" against "42" adds {"id", "42"}. A later mismatch leaves such
      // entries behind, which is why Find starts a new list for each route.
      if (params) params->emplace_back(route[i].substr(1), std::string(got[i]));
    } else if (route[i] != got[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

void Router::Add(std::string method, std::string path, std::string name, Handler handler, RunOn runOn) {
  Route route{std::move(method), std::move(path), std::move(name), std::move(handler), runOn, {}};
  // Segments are copied to strings, as views into route.Path could dangle once the route is moved
  // into the list.
  for (std::string_view s : Segments(route.Path)) route.Segments.emplace_back(s);
  routes_.push_back(std::move(route));
}

std::optional<Router::Match> Router::Find(std::string_view method, std::string_view path) const {
  if (path.empty() || path[0] != '/') return std::nullopt;
  const auto got = Segments(path);
  for (const Route& route : routes_) {
    if (route.Method != method || route.Segments.size() != got.size()) continue;
    Params params;
    // The match points into routes_, so it holds only until another route is added.
    if (PrefixMatches(route.Segments, got, &params)) return Match{&route, std::move(params)};
  }
  return std::nullopt;
}

bool Router::ContinuesWithParam(std::string_view method, std::string_view path) const {
  const auto got = Segments(path);
  for (const Route& route : routes_) {
    if (route.Method != method || route.Segments.size() <= got.size()) continue;
    // With a route "/album/:id", the path "/album" has one segment and the route's next one is a
    // parameter, so this is true.
    if (IsParam(route.Segments[got.size()]) && PrefixMatches(route.Segments, got, nullptr)) return true;
  }
  return false;
}

std::optional<std::string> Router::TrailingSlashTarget(std::string_view method, std::string_view path) const {
  if (path.empty() || path == "/" || path[0] != '/') return std::nullopt;
  if (path.back() == '/') {
    std::string_view without = path.substr(0, path.size() - 1);
    // "/album/" does not match "/album/:id" because a parameter cannot be empty; it is sent to
    // "/album" instead.
    if (Find(method, without) || ContinuesWithParam(method, without)) return std::string(without);
    return std::nullopt;
  }
  std::string with = std::string(path) + "/";
  if (Find(method, with)) return with;
  return std::nullopt;
}

}  // namespace http
