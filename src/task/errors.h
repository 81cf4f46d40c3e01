#pragma once

#include <string>

#include "util/error.h"

// The task package's fixed failures; compare with Is(). The public ones (Error…) reach the front end as
// the error text of a failure event, or the caller; the package's own (error…) never leave it but in logs.
namespace task {

extern const util::Error ErrorCompressFailed;
extern const util::Error ErrorCompressLarger;
extern const util::Error ErrorCompressFileFailed;
// Another process holds the cache folder.
extern const util::Error ErrorCacheInUse;

extern const util::Error errorFormatNotSupported;
extern const util::Error errorAlreadyCompressed;
extern const util::Error errorNotCompressed;
extern const util::Error errorNoBackup;
extern const util::Error errorRetired;
extern const util::Error errorImageChanged;
extern const util::Error errorNoJournal;
extern const util::Error errorChangedSinceCompressed;

// "a newer file stands at PATH": a restore would replace a file that zorv did not leave there.
util::Error NewerFileAt(const std::string& path);

}  // namespace task
