#include "http/connection_registry.h"

#include "http/connection.h"

namespace http {

void ConnectionRegistry::Add(Connection& connection) {
  std::scoped_lock lock(mutex_);
  members_.insert(&connection);
  size_.store(members_.size(), std::memory_order_relaxed);
}

void ConnectionRegistry::Remove(Connection& connection) {
  std::scoped_lock lock(mutex_);
  if (members_.erase(&connection) == 0) return;
  size_.store(members_.size(), std::memory_order_relaxed);
  if (members_.empty()) emptied_.notify_all();
}

bool ConnectionRegistry::EvictOldestIdle() {
  std::scoped_lock lock(mutex_);
  Connection* oldest = nullptr;
  for (Connection* connection : members_) {
    // A connection already asked to go is on its way out.
    if (connection->CurrentPhase() != Connection::Phase::Idle || connection->Evicting()) continue;
    if (!oldest || connection->LastActive() < oldest->LastActive()) oldest = connection;
  }
  if (!oldest) return false;
  oldest->Evict();
  return true;
}

void ConnectionRegistry::Sweep() {
  const auto now = std::chrono::steady_clock::now();
  std::scoped_lock lock(mutex_);
  for (Connection* connection : members_)
    if (connection->Deadline() <= now) connection->TimeOut();
}

void ConnectionRegistry::ShutdownAll() {
  std::scoped_lock lock(mutex_);
  for (Connection* connection : members_) connection->Shutdown();
}

void ConnectionRegistry::CloseAll() {
  std::scoped_lock lock(mutex_);
  for (Connection* connection : members_) connection->Close();
}

bool ConnectionRegistry::WaitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  return emptied_.wait_until(lock, deadline, [this] { return members_.empty(); });
}

}  // namespace http
