/*
 * Fills a new engine with the fixed API routes, lets AddUIRoutes append one route per embedded
 * asset, and hands the engine to the caller, who owns it. Each entry joins a method and path to a
 * name and a handler.
 */
#include "web/router.h"

#include "web/api.h"
#include "web/events.h"
#include "web/folders.h"
#include "web/history_api.h"
#include "web/queue.h"
#include "web/ui.h"

namespace web {

std::unique_ptr<http::Engine> Router() {
  auto engine = std::make_unique<http::Engine>();
  // Only this route and /info ask for RunOn::Loop; the others keep the engine's default.
  engine->GET("/ws", "web.WebSocketAPI", WebSocketAPI, http::RunOn::Loop);
  engine->GET("/info", "web.Info", Info, http::RunOn::Loop);
  engine->POST("/include", "web.Include", Include);
  engine->POST("/remove", "web.Remove", Remove);
  engine->POST("/restore", "web.Restore", Restore);
  engine->POST("/compress", "web.Compress", Compress);
  engine->GET("/images", "web.RegisterImages", RegisterImages);
  engine->GET("/image/:id/:type", "web.Image", Image);
  engine->GET("/history", "web.History", History);
  engine->POST("/history/restore", "web.RestoreHistory", RestoreHistory);
  engine->POST("/history/forget", "web.ForgetHistory", ForgetHistory);
  engine->GET("/queue", "web.Queue", Queue);
  engine->GET("/folders", "web.Folders", Folders);
  AddUIRoutes(*engine);
  return engine;
}

void Info(http::Context& ctx) { ctx.JSONText(200, R"({"ack":true})"); }

}  // namespace web
