#pragma once

#include <string>

#include "util/error.h"

// The task package's own failures that never leave it (they reach only logs). Fixed values: compare with Is().
namespace task {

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
