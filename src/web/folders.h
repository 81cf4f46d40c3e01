#pragma once

#include "http/context.h"

namespace web {

// GET "/folders?path=P": the subfolders of the absolute folder P (the user's home when P is absent or
// empty) and how many images lie directly in it, for the front end's folder browser, with the drives
// to start from on Windows (none elsewhere):
// {"drives":[],"folders":["a","b"],"home":"/home/u","images":3,"parent":"/home","path":"/home/u"};
// "parent" is "" at a root. A path that is relative, missing or no folder answers 400 or 404 with the reason as
// plain text. Read-only; runs on any connection's thread.
void Folders(http::Context& ctx);
// POST "/folders" {"path":P}: makes the absolute folder P with its missing parents, as the user's own
// (the mode the umask leaves), for the folder browser's "New folder"; answers {"path":P} cleaned, or 400
// with the reason as plain text.
void MakeFolder(http::Context& ctx);

}  // namespace web
