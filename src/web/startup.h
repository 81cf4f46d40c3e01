#pragma once

// The application's long-lived services, built by main before the options are read.
namespace web {

// Builds the task manager and starts its dispatcher on a thread of its own.
void StartTaskManager();

// Creates the WebSocket client registry and points the task manager's hooks at its broadcasters.
void ConnectEventChannel();

}  // namespace web
