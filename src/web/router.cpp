#include "web/router.h"

namespace web {

std::unique_ptr<http::Engine> Router() {
  auto engine = std::make_unique<http::Engine>();
  // One line per route, in this order: /ws, /info, /include, /remove, /restore, /compress, /images,
  // /image/:id/:type.
  engine->GET("/info", "web.Info", Info);
  return engine;
}

void Info(http::Context& ctx) { ctx.JSON(200, http::Json::Map{{"ack", true}}); }

}  // namespace web
