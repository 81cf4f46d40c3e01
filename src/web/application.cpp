/*
 * Builds the application's long-lived parts and connects them to the HTTP routes. The constructor
 * creates the event channel and the task manager, and gives the manager the hooks through which
 * compressions report. Router then binds each path to a handler, passing the manager and the
 * listing by reference where they are needed.
 */
#include "web/application.h"

#include "web/api.h"
#include "web/folders.h"
#include "web/journal_api.h"
#include "web/queue.h"
#include "web/info.h"
#include "web/ui.h"

namespace web {

namespace {

task::WorkspacePtr WorkspaceOf(const cfg::Config& config) {
  return std::make_shared<task::Workspace>(config.CacheDir, img::Tools{config.BinDir, config.ToolTimeout});
}

}  // namespace

// The workspace is made from config_, not from the parameter, which has been moved from by then.
// Members are initialised in the order the class declares them, so config_ must be declared before
// manager_.
Application::Application(cfg::Config config, unsigned parallelism, std::optional<task::Hooks> hooks)
    : config_(std::move(config)),
      events_(std::make_shared<EventChannel>()),
      manager_(WorkspaceOf(config_), parallelism) {
  // Hooks passed in replace those of the event channel; they are not added to them.
  manager_.SetHooks(hooks ? std::move(*hooks) : events_->CompressionHooks());
}

// The routes keep references into app, so app must outlive the returned engine.
std::unique_ptr<http::Engine> Router(Application& app) {
  auto engine = std::make_unique<http::Engine>();
  task::TaskManager& manager = app.Manager();
  // Binds a handler that works on the task manager.
  const auto onManager = [&manager](void (*handler)(task::TaskManager&, http::Context&)) {
    // Refers to the manager itself and copies the function pointer, so the handler still works
    // after onManager is gone.
    return [&manager, handler](http::Context& ctx) { handler(manager, ctx); };
  };
  engine->GET(
      "/ws", "web.WebSocketAPI", [events = app.Events()](http::Context& ctx) { WebSocketAPI(events, ctx); },
      http::RunOn::Loop);
  engine->GET("/info", "web.Info", Info, http::RunOn::Loop);
  ImageListing& listing = app.Listing();
  engine->POST("/include", "web.Include", [&manager, &listing](http::Context& ctx) { Include(manager, listing, ctx); });
  engine->POST("/remove", "web.Remove", [&manager, &listing](http::Context& ctx) { Remove(manager, listing, ctx); });
  engine->POST("/restore", "web.Restore", onManager(Restore));
  engine->POST("/compress", "web.Compress", onManager(Compress));
  engine->POST("/keep", "web.KeepCompressed", onManager(KeepCompressed));
  engine->GET("/images", "web.RegisterImages",
              [&manager, &listing](http::Context& ctx) { RegisterImages(manager, listing, ctx); });
  // Runs on the loop, so it must not block there: Image postpones whatever would have to wait.
  engine->GET("/image/:id/:type", "web.Image", onManager(Image), http::RunOn::Loop);
  engine->GET("/history", "web.ListJournal", onManager(ListJournal));
  engine->POST("/history/restore", "web.RestoreJournaled", onManager(RestoreJournaled));
  engine->POST("/history/forget", "web.ForgetJournaled", onManager(ForgetJournaled));
  engine->GET("/queue", "web.Queue", onManager(Queue));
  engine->GET("/folders", "web.Folders", Folders);
  engine->POST("/folders", "web.MakeFolder", MakeFolder);
  AddUIRoutes(*engine);
  return engine;
}

}  // namespace web
