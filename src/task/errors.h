#pragma once

#include <string>

#include "base/error.h"

// The task package's fixed failures; compare with Is(). The public ones (Error…) reach the front end as
// the error text of a failure event, or the caller; the package's own (error…) never leave it but in logs.
namespace task {

extern const base::Error ErrorCompressFailed;
extern const base::Error ErrorCompressLarger;
extern const base::Error ErrorCompressFileFailed;
// Another process holds the cache folder.
extern const base::Error ErrorCacheInUse;

extern const base::Error errorFormatNotSupported;
extern const base::Error errorAlreadyCompressed;
extern const base::Error errorNotCompressed;
extern const base::Error errorNoBackup;
extern const base::Error errorRetired;
extern const base::Error errorImageChanged;
extern const base::Error errorNoJournal;
extern const base::Error errorChangedSinceCompressed;

// "a newer file stands at PATH": a restore would replace a file that zorv did not leave there.
base::Error NewerFileAt(const std::string& path);

}  // namespace task
