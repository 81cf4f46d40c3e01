/*
 * Answers the folder browser's two requests: one lists a folder, the other makes one. Both check
 * the path first, then clean it, and only then list or create; a path that is not absolute or a
 * failed operation is answered as plain text, success as JSON.
 */
#include "web/folders.h"

#include "platform/files.h"
#include "platform/user.h"
#include "files/folder_listing.h"
#include "base/path.h"
#include "http/binding.h"
#include "web/path_check.h"
#include "web/query.h"

namespace web {

namespace {

void AnswerProblem(http::Context& ctx, int status, const std::string& text) {
  ctx.Data(status, "text/plain; charset=utf-8", text);
}

struct NewFolder {
  std::string Path;
};
const auto kNewFolder = http::Record<NewFolder>("NewFolder").Text("path", &NewFolder::Path);

}  // namespace

void Folders(http::Context& ctx) {
  const std::string home = platform::HomeDir();
  std::string path = QueryValue(ctx.Request().Query, "path").value_or("");
  if (path.empty()) path = home;
  if (RefusedImpossiblePath(ctx, {path})) return;
  if (!base::IsAbsolutePath(path)) return AnswerProblem(ctx, 400, "not an absolute path: " + path);
  // Cleaned before the listing, so that the parent is worked out from the plain path:
  // "/home/u/../v" becomes "/home/v", whose parent is "/home".
  path = base::CleanPath(path);
  auto [listing, err] = files::ListFolder(path);
  // The path is looked up again only after the listing failed: a missing one gives 404, one that
  // exists but cannot be listed 400.
  if (err) return AnswerProblem(ctx, platform::NotExist(path) ? 404 : 400, err.Message());
  // A root is its own DirName; the comparison below turns that into an empty "parent".
  const std::string parent = base::DirName(path);
  ctx.JSON(200, http::JSONValue::Map{
                    {"drives", http::JSONValue(platform::Drives())},
                    {"folders", http::JSONValue(std::move(listing.Folders))},
                    {"home", home},
                    {"images", http::JSONValue(static_cast<long long>(listing.Images))},
                    {"parent", parent == path ? std::string() : parent},
                    {"path", path},
                });
}

void MakeFolder(http::Context& ctx) {
  NewFolder request;
  if (!ctx.BindJSON(kNewFolder, request) || RefusedImpossiblePath(ctx, {request.Path})) return;
  if (!base::IsAbsolutePath(request.Path)) return AnswerProblem(ctx, 400, "not an absolute path: " + request.Path);
  const std::string path = base::CleanPath(request.Path);
  if (base::Error err = platform::MkdirAll(path, 0777)) return AnswerProblem(ctx, 400, err.Message());
  ctx.JSON(200, http::JSONValue::Map{{"path", path}});
}

}  // namespace web
