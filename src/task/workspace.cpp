/*
 * Builds the workspace and passes the store's notices to the application log at the level of their
 * severity.
 */
#include "task/workspace.h"

#include "log/log.h"

namespace task {

namespace {

void LogNotice(store::Severity severity, const std::string& message) {
  switch (severity) {
    // The message is an argument, not the format, so a percent sign in it stays plain text.
    case store::Severity::Info: logging::Info("%v", message); return;
    case store::Severity::Warning: logging::Warn("%v", message); return;
    case store::Severity::Error: logging::Error("%v", message); return;
  }
}

}  // namespace

Workspace::Workspace(std::string cacheDir, img::Tools tools)
    : Store(std::move(cacheDir), LogNotice), Tools(std::move(tools)) {}

}  // namespace task
