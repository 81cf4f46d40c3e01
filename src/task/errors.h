#pragma once

#include "base/error.h"

// The task package's fixed failures; compare with Is(). The public ones (Error…) reach the front end as
// the error text of a failure event, or the caller; the package's own (error…) never leave it but in logs.
namespace task {

extern const base::Error ErrorCompressFailed;
extern const base::Error ErrorCompressLarger;
extern const base::Error ErrorCompressFileFailed;

extern const base::Error ErrorFormatNotSupported;
// A result that does not show the same picture as the input: it is never kept.
extern const base::Error ErrorLostFrames;
extern const base::Error ErrorChangedSize;
// A result that scores under the option's floor: kept no more than one that is not smaller.
extern const base::Error ErrorVisiblyWorse;
// With a target score: no result scoring at least the target is smaller than the image.
extern const base::Error ErrorCannotReachTarget;
// An animation asked for as AVIF, which holds still pictures only here; refused before any tool runs.
extern const base::Error ErrorAnimationAsAVIF;
// A shutdown or a stop signal ended the compression before its result was judged.
extern const base::Error ErrorStopped;
extern const base::Error errorAlreadyCompressed;
// A restore of an image whose original was dropped (DropOriginal), and a drop with no backup to drop.
extern const base::Error errorOriginalDropped;
extern const base::Error ErrorNothingToDrop;
extern const base::Error errorNotCompressed;
extern const base::Error errorRetired;
// A journal entry whose image is in the list, or a backup that one may hold: the list's restore comes first.
extern const base::Error errorInTheList;
extern const base::Error errorInUse;

}  // namespace task
