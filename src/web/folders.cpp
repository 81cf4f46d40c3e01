/*
 * Answers the folder browser from a single directory listing. The path is defaulted, checked and
 * cleaned before the disk is read, and each failure leaves early with a plain text reason.
 */
#include "web/folders.h"

#include "platform/files.h"
#include "platform/user.h"
#include "util/folders.h"
#include "util/path.h"
#include "web/query.h"

namespace web {

namespace {

void AnswerProblem(http::Context& ctx, int status, const std::string& text) {
  ctx.Data(status, "text/plain; charset=utf-8", text);
}

}  // namespace

void Folders(http::Context& ctx) {
  const std::string home = util::HomeDir();
  std::string path = QueryValue(ctx.Request().Query, "path").value_or("");
  if (path.empty()) path = home;
  if (!util::path::IsAbs(path)) return AnswerProblem(ctx, 400, "not an absolute path: " + path);
  // Cleaning comes before Dir and the root test below, which compare plain text: "/home/u/"
  // becomes "/home/u", whose parent is "/home".
  path = util::path::Clean(path);
  auto [listing, err] = util::ListFolder(path);
  // The status comes from a second look at the path: 404 if nothing is there, 400 for other
  // failures, such as a file.
  if (err) return AnswerProblem(ctx, util::fs::NotExist(path) ? 404 : 400, err.Message());
  const std::string parent = util::path::Dir(path);
  ctx.JSON(200, http::Json::Map{
                    {"folders", http::Json(std::move(listing.Folders))},
                    {"home", home},
                    {"images", http::Json(static_cast<long long>(listing.Images))},
                    {"parent", parent == path ? std::string() : parent},
                    {"path", path},
                });
}

}  // namespace web
