/*
 * Touches the client registry before setting the hooks, so that it exists by the time one can
 * broadcast.
 */
#include "web/startup.h"

#include "task/manager.h"
#include "web/events.h"

namespace web {

void StartTaskManager() { task::Manager(); }

void ConnectEventChannel() {
  Clients();
  task::Manager().SetHooks({
      .OnCompressStart = OnCompressStart,
      .OnCompressSuccess = OnCompressSuccess,
      .OnCompressFailed = OnCompressFailed,
  });
}

}  // namespace web
