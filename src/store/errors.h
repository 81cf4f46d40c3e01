#pragma once

#include <string>

#include "base/error.h"

// The store's fixed failures, compared with Is(), and the ones that name a path.
namespace store {

// Another process holds the cache folder.
extern const base::Error ErrorCacheInUse;
// Compressions in place are refused while their undo could not outlive the process.
extern const base::Error ErrorNoJournal;
// The image changed on disk while its compression ran: committing would overwrite what someone wrote.
extern const base::Error ErrorImageChanged;
// A restore would replace the output, which is no longer the file the compression left.
extern const base::Error ErrorChangedSinceCompressed;
// The journal names no such backup.
extern const base::Error ErrorNoSuchEntry;

// "a newer file stands at PATH": a restore would replace a file that zorv did not leave there.
base::Error NewerFileAt(const std::string& path);
// "PATH already exists": an output would replace a file that is not zorv's own.
base::Error AlreadyExists(const std::string& path);
// "PATH changed since it was written": a restore would delete an output elsewhere that is the user's now.
base::Error ChangedSinceWritten(const std::string& path);

}  // namespace store
