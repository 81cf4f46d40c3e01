/*
 * Keeps raw pointers to the open connections in a locked set and passes requests to close on to
 * them. A pointer stays valid while the lock is held, since a connection's destructor calls
 * Remove, which waits for that lock. Removing the last one wakes WaitUntilEmpty.
 */
#include "http/connection_registry.h"

#include "http/connection.h"

namespace http {

void ConnectionRegistry::Add(Connection& connection) {
  base::MutexLock lock(mutex_);
  members_.insert(&connection);
  size_.store(members_.size(), std::memory_order_relaxed);
}

void ConnectionRegistry::Remove(Connection& connection) {
  base::MutexLock lock(mutex_);
  // A closing connection calls this and its destructor calls it again; the second call finds
  // nothing to erase.
  if (members_.erase(&connection) == 0) return;
  size_.store(members_.size(), std::memory_order_relaxed);
  if (members_.empty()) emptied_.notify_all();
}

bool ConnectionRegistry::EvictOldestIdle() {
  base::MutexLock lock(mutex_);
  Connection* oldest = nullptr;
  for (Connection* connection : members_) {
    // A connection already asked to go is on its way out.
    if (connection->CurrentPhase() != Connection::Phase::Idle || connection->Evicting()) continue;
    if (!oldest || connection->LastActive() < oldest->LastActive()) oldest = connection;
  }
  if (!oldest) return false;
  // Evict sets the flag read above before it posts, so a second call at once picks another
  // connection.
  oldest->Evict();
  return true;
}

void ConnectionRegistry::Sweep() {
  const auto now = std::chrono::steady_clock::now();
  base::MutexLock lock(mutex_);
  // TimedOut compares the deadline again on the loop, so progress made in between spares the
  // connection.
  for (Connection* connection : members_)
    if (connection->Deadline() <= now) connection->TimeOut();
}

void ConnectionRegistry::ShutdownAll() {
  base::MutexLock lock(mutex_);
  for (Connection* connection : members_) connection->Shutdown();
}

void ConnectionRegistry::CloseAll() {
  base::MutexLock lock(mutex_);
  for (Connection* connection : members_) connection->Close();
}

bool ConnectionRegistry::WaitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
  base::UniqueMutexLock lock(mutex_);
  while (!members_.empty()) {
    if (!lock.WaitUntil(emptied_, deadline)) return members_.empty();
  }
  return true;
}

}  // namespace http
