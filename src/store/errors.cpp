/*
 * Builds the fixed errors once, as shared constants to return and compare, and the errors that
 * carry a path anew at each call. CacheLock::Take returns ErrorCacheInUse when the lock is held,
 * and Journal::RecordCompressed returns ErrorNoJournal while the journal is not open.
 */
#include "store/errors.h"

namespace store {

const base::Error ErrorCacheInUse = base::Error::New("another zorv process uses the cache folder");
const base::Error ErrorNoJournal =
    base::Error::New("the journal of compressions cannot be written: compressions in place are off");
const base::Error ErrorImageChanged = base::Error::New("image changed on disk during the compression");
const base::Error ErrorChangedSinceCompressed = base::Error::New("changed since it was compressed");
const base::Error ErrorNoSuchEntry = base::Error::New("no such entry");

base::Error NewerFileAt(const std::string& path) { return base::Error::New("a newer file stands at " + path); }
base::Error AlreadyExists(const std::string& path) { return base::Error::New(path + " already exists"); }
base::Error ChangedSinceWritten(const std::string& path) {
  return base::Error::New(path + " changed since it was written");
}

}  // namespace store
