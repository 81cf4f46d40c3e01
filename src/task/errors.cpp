/*
 * Builds the package's fixed failure values, each from its text alone; the header included here
 * declares them extern, without which these namespace-scope constants would be local to this file
 * and uses elsewhere would not link.
 */
#include "task/errors.h"

namespace task {

// These three are what OnCompressFailed passes on: bare codes, with the wording of what happened
// carried by the Outcome beside them.
const base::Error ErrorCompressFailed = base::Error::New("COMPRESS_FAILED");
const base::Error ErrorCompressLarger = base::Error::New("COMPRESS_LARGER");
const base::Error ErrorCompressFileFailed = base::Error::New("COMPRESS_FILE_FAILED");

// From here on the text is itself the explanation, so rewording one changes what a reader of the
// error sees.
const base::Error ErrorLostFrames = base::Error::New("the result lost frames");
const base::Error ErrorChangedSize = base::Error::New("the result changed size");
const base::Error ErrorVisiblyWorse = base::Error::New("visibly worse");
const base::Error ErrorCannotReachTarget = base::Error::New("cannot reach the target score");
const base::Error ErrorAnimationAsAVIF = base::Error::New("an animation cannot be written as AVIF: choose WebP for it");
const base::Error ErrorStopped = base::Error::New("stopped");

const base::Error ErrorFormatNotSupported = base::Error::New("format not supported");
const base::Error errorAlreadyCompressed = base::Error::New("already compressed");
const base::Error errorOriginalDropped = base::Error::New("its original was dropped: there is nothing to restore");
const base::Error ErrorNothingToDrop = base::Error::New("no backup holds its original");
const base::Error errorNotCompressed = base::Error::New("not compressed");
const base::Error errorRetired = base::Error::New("image removed");
const base::Error errorInTheList = base::Error::New("in the image list: restore or remove it there");
const base::Error errorInUse = base::Error::New("in use by an image in the list");

}  // namespace task
