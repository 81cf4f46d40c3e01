/*
 * Answers the web requests that add, list, remove, restore, compress and fetch images. Handlers
 * with a request body bind it through the record descriptions below and return at once when
 * binding fails; the work itself goes to the TaskManager. Include and Remove then hand the
 * manager's new image list to the ImageListing, from which RegisterImages takes its answer. Image
 * requests look up the image first and then branch on the type asked for.
 */
#include "web/api.h"

#include "http/json.h"
#include "log/log.h"
#include "web/errors.h"
#include "web/image_listing.h"

namespace web {

namespace {

const auto kPathList = http::Record<PathList>("PathList").Texts("paths", &PathList::Paths);
const auto kIDList = http::Record<IDList>("IDList").Texts("ids", &IDList::IDs);
const auto kOption = http::Record<task::Option>("Option")
                         .Text("outputDir", &task::Option::OutputDir)
                         .Text("format", &task::Option::Format)
                         .Bool("keepDates", &task::Option::KeepDates);
// Uses kOption while being initialised, so it must stay below it: objects of one source file are
// initialised in order of definition.
const auto kIDsAndOption = http::Record<IDsAndOption>("IDsAndOption")
                               .Texts("ids", &IDsAndOption::IDs)
                               .Nested("option", &IDsAndOption::Option, kOption);

// The surrounding object is written by hand, so JsonableTaskImages must run between the opening
// text and the closing brace.
void AnswerFiles(http::Context& ctx, const std::vector<task::ImagePtr>& images) {
  std::string body = "{\"files\":";
  JsonableTaskImages(images, body);
  body += '}';
  ctx.JSONText(200, body);
}

void AnswerSuccess(http::Context& ctx) { ctx.JSON(200, http::Json::Map{{"success", true}}); }

// The untouched image, opened so that a compression committing meanwhile cannot put the compressed
// file in its place; the path it was opened at.
std::pair<http::OpenedFile, std::string> OpenOriginal(const task::ImagePtr& image) {
  // The callback notes the source it is given, so the returned path comes from the same call that
  // opened the file and is not looked up separately.
  std::string path;
  http::OpenedFile opened = image->OpenOriginal([&path](const std::string& source) {
    path = source;
    return http::OpenFile::Open(source);
  });
  return {std::move(opened), std::move(path)};
}

void ServeOriginal(http::Context& ctx, const task::ImagePtr& image) {
  auto [opened, path] = OpenOriginal(image);
  ctx.File(std::move(opened), path);
}

void ServeThumbnail(task::TaskManager& manager, http::Context& ctx, const task::ImagePtr& image) {
  auto [thumbnail, err] = manager.Thumbnail(image);
  // A failed thumbnail is no error to the client: the original is sent instead, and the log keeps
  // the reason.
  if (!err) return ctx.File(thumbnail);
  auto [opened, path] = OpenOriginal(image);
  logging::Warn("thumbnail %s %s", path, err);
  ctx.File(std::move(opened), path);
}

void ServeCompressed(http::Context& ctx, const task::ImagePtr& image) {
  // The path is fetched once, so the test for emptiness and the file served use the same value.
  const std::string compressed = image->CompressedImagePath();
  if (compressed.empty()) return ctx.AbortWithError(404, errorImageNotCompressed);
  ctx.File(compressed);
}

}  // namespace

void Include(task::TaskManager& manager, ImageListing& listing, http::Context& ctx) {
  PathList request;
  if (!ctx.BindJSON(kPathList, request)) return;
  const std::vector<task::ImagePtr> added = manager.Include(request.Paths);
  // The listing is refreshed only when something was added. The answer holds just the images that
  // this call added, not the full list.
  if (!added.empty()) listing.Refresh(manager.CountedImageList());
  AnswerFiles(ctx, added);
}

void RegisterImages(task::TaskManager& manager, ImageListing& listing, http::Context& ctx) {
  ctx.JSONShared(200, listing.Body(manager.CountedImageList()));
}

void Remove(task::TaskManager& manager, ImageListing& listing, http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  manager.Remove(request.IDs);
  // The list is fetched after the removal, so the listing is refreshed with the state that the
  // removal left.
  listing.Refresh(manager.CountedImageList());
  AnswerSuccess(ctx);
}

// Restores that were refused, so the page can say why beside the image, come as "refused" by identifier.
void Restore(task::TaskManager& manager, http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  const std::map<std::string, std::string> refused = manager.Restore(request.IDs);
  // Refusals do not change the status: the answer is still 200 with success true, and clients must
  // look for "refused" to notice them.
  if (refused.empty()) return AnswerSuccess(ctx);
  http::Json::Map reasons;
  for (const auto& [id, reason] : refused) reasons.emplace(id, http::Json(reason));
  ctx.JSON(200, http::Json::Map{{"refused", http::Json(std::move(reasons))}, {"success", true}});
}

void Compress(task::TaskManager& manager, http::Context& ctx) {
  IDsAndOption request;
  if (!ctx.BindJSON(kIDsAndOption, request)) return;
  // The option is moved into a shared constant object, so request.Option must not be read
  // afterwards. The reply says "ack" and carries no result of the compression.
  manager.Compress(request.IDs, std::make_shared<const task::Option>(std::move(request.Option)));
  ctx.JSON(200, http::Json::Map{{"ack", true}});
}

void Image(task::TaskManager& manager, http::Context& ctx) {
  // The identifier is checked before the type, so an unknown image with an unknown type is
  // answered as image not found.
  const task::ImagePtr image = manager.GetImage(ctx.Param("id"));
  if (!image) return ctx.AbortWithError(404, errorImageNotFound);
  const std::string type = ctx.Param("type");
  if (type == "original") return ServeOriginal(ctx, image);
  if (type == "thumbnail") return ServeThumbnail(manager, ctx, image);
  if (type == "compressed") return ServeCompressed(ctx, image);
  ctx.AbortWithError(404, errorUnknownImageType);
}

}  // namespace web
