#pragma once

#include "store/cache_folder.h"
#include "store/journal.h"
#include "store/notify.h"

namespace store {

// What a process killed in the middle of an undo or a compression leaves, put in order at the next start,
// before anything else uses the cache folder:
// - a restore that put the original back but was killed before it dropped the backup: the entry is
//   closed as the restore would have closed it;
// - backups that no live entry names, of compressions that never committed: removed, with one line told,
//   but only when the journal was read whole (Journal::ReadWhole), and never a backup of the untagged
//   kind that versions before the journal kept, whose images may have been replaced.
void RecoverAfterCrash(const CacheFolder& cache, Journal& journal, const Notify& notify);

}  // namespace store
