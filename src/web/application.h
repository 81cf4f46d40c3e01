#pragma once

#include <memory>
#include <optional>

#include "cfg/cfg.h"
#include "http/engine.h"
#include "task/task_manager.h"
#include "web/events.h"
#include "web/image_listing.h"

namespace web {

// One zorv: its configuration, the task manager with its dispatcher, the event channel its compressions
// report to and the kept body of the image list, built together once the options are known. The route
// table is built from it (see Router). Several can live in one process, each on a cache folder of its
// own. Its parts may be used from any thread.
class Application {
 public:
  // Starts the task manager on the configuration's cache folder and tools, with `parallelism` slots, its
  // compressions reported on the event channel, or to `hooks` instead when given (a caller that has no
  // clients, as the command line).
  Application(cfg::Config config, unsigned parallelism, std::optional<task::Hooks> hooks = std::nullopt);
  // Ends the running compressions, rolling their images back (see TaskManager::Shutdown).
  ~Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const cfg::Config& Config() const { return config_; }
  task::TaskManager& Manager() { return manager_; }
  ImageListing& Listing() { return listing_; }
  const std::shared_ptr<EventChannel>& Events() const { return events_; }

 private:
  const cfg::Config config_;
  const std::shared_ptr<EventChannel> events_;
  ImageListing listing_;
  // Last, so it goes first: its workers report to the channel until it is gone.
  task::TaskManager manager_;
};

// The engine with the application's route table; its handlers use the application, which must outlive
// the server that runs them.
std::unique_ptr<http::Engine> Router(Application& app);

}  // namespace web
