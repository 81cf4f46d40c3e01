/*
 * Builds the fixed failures once, as constants that other source files share: the header's extern
 * declarations give them external linkage, which a const at namespace scope would otherwise lack.
 * The one failure whose text depends on a path is built anew at each call.
 */
#include "task/errors.h"

namespace task {

const util::Error ErrorCompressFailed = util::Error::New("COMPRESS_FAILED");
const util::Error ErrorCompressLarger = util::Error::New("COMPRESS_LARGER");
const util::Error ErrorCompressFileFailed = util::Error::New("COMPRESS_FILE_FAILED");
// History::Lock returns this in place of the file system's ErrorLockHeld.
const util::Error ErrorCacheInUse = util::Error::New("another zorv process uses the cache folder");

const util::Error errorFormatNotSupported = util::Error::New("format not supported");
const util::Error errorAlreadyCompressed = util::Error::New("already comporessed");
const util::Error errorNotCompressed = util::Error::New("not compressed");
const util::Error errorNoBackup = util::Error::New("no backup");
const util::Error errorRetired = util::Error::New("image removed");
const util::Error errorImageChanged = util::Error::New("image changed on disk during the compression");
// History::Compressed returns this while the journal is not open, before it writes anything.
const util::Error errorNoJournal =
    util::Error::New("the journal of compressions cannot be written: compressions in place are off");
const util::Error errorChangedSinceCompressed = util::Error::New("changed since it was compressed");

util::Error NewerFileAt(const std::string& path) { return util::Error::New("a newer file stands at " + path); }

}  // namespace task
