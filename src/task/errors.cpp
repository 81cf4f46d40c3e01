#include "task/errors.h"
#include "task/private_errors.h"

namespace task {

const util::Error ErrorCompressFailed = util::Error::New("COMPRESS_FAILED");
const util::Error ErrorCompressLarger = util::Error::New("COMPRESS_LARGER");
const util::Error ErrorCompressFileFailed = util::Error::New("COMPRESS_FILE_FAILED");
const util::Error ErrorCacheInUse = util::Error::New("another zorv process uses the cache folder");

const util::Error errorFormatNotSupported = util::Error::New("format not supported");
const util::Error errorAlreadyCompressed = util::Error::New("already comporessed");
const util::Error errorNotCompressed = util::Error::New("not compressed");
const util::Error errorNoBackup = util::Error::New("no backup");
const util::Error errorRetired = util::Error::New("image removed");
const util::Error errorImageChanged = util::Error::New("image changed on disk during the compression");

}  // namespace task
