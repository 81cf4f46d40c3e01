#include "task/errors.h"

namespace task {

const base::Error ErrorCompressFailed = base::Error::New("COMPRESS_FAILED");
const base::Error ErrorCompressLarger = base::Error::New("COMPRESS_LARGER");
const base::Error ErrorCompressFileFailed = base::Error::New("COMPRESS_FILE_FAILED");
const base::Error ErrorCacheInUse = base::Error::New("another zorv process uses the cache folder");

const base::Error errorFormatNotSupported = base::Error::New("format not supported");
const base::Error errorAlreadyCompressed = base::Error::New("already comporessed");
const base::Error errorNotCompressed = base::Error::New("not compressed");
const base::Error errorNoBackup = base::Error::New("no backup");
const base::Error errorRetired = base::Error::New("image removed");
const base::Error errorImageChanged = base::Error::New("image changed on disk during the compression");
const base::Error errorNoJournal =
    base::Error::New("the journal of compressions cannot be written: compressions in place are off");
const base::Error errorChangedSinceCompressed = base::Error::New("changed since it was compressed");

base::Error NewerFileAt(const std::string& path) { return base::Error::New("a newer file stands at " + path); }

}  // namespace task
