#include "web/startup.h"

#include "task/manager.h"
#include "web/events.h"

namespace web {

void StartTaskManager() { task::Manager(); }

void ConnectEventChannel() {
  clients();
  task::Manager().SetHooks({
      .OnCompressStart = onCompressStart,
      .OnCompressSuccess = onCompressSuccess,
      .OnCompressFailed = onCompressFailed,
  });
}

}  // namespace web
