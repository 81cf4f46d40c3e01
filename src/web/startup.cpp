#include "web/startup.h"

namespace web {

// The task manager and the event channel arrive with their own modules; main already calls these in
// the place where they must run.
void StartTaskManager() {}

void ConnectEventChannel() {}

}  // namespace web
