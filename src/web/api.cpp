/*
 * Turns requests into calls on the task manager, and their results into JSON or file answers.
 * Bodies are bound through the record descriptions below, and a handler returns early once binding
 * or a check fails. Image hands over to the Serve helpers, which use the Try calls when the
 * context may not wait and postpone the request if those give no result. Include and Remove also
 * renew the listing that RegisterImages answers from.
 */
#include "web/api.h"

#include <optional>

#include "http/json.h"
#include "log/log.h"
#include "web/errors.h"
#include "web/image_listing.h"
#include "web/path_check.h"

namespace web {

namespace {

const auto kPathList = http::Record<PathList>("PathList").Texts("paths", &PathList::Paths);
const auto kIDList = http::Record<IDList>("IDList").Texts("ids", &IDList::IDs);
const auto kOption = http::Record<task::Option>("Option")
                         .Text("outputDir", &task::Option::OutputDir)
                         .Text("format", &task::Option::Format)
                         .Bool("keepDates", &task::Option::KeepDates)
                         .Int("minScore", &task::Option::MinScore)
                         .Int("target", &task::Option::Target);
// Stays below kOption, which it uses while being built: objects at namespace scope in one file are
// initialised in the order of their definitions.
const auto kIDsAndOption = http::Record<IDsAndOption>("IDsAndOption")
                               .Texts("ids", &IDsAndOption::IDs)
                               .Nested("option", &IDsAndOption::Option, kOption);

// The body is built as text in one string, the image list being written straight between the
// opening and closing parts.
void AnswerFiles(http::Context& ctx, const std::vector<task::ImagePtr>& images) {
  std::string body = "{\"files\":";
  JsonableTaskImages(images, body);
  body += '}';
  ctx.JSONText(200, body);
}

void AnswerSuccess(http::Context& ctx) { ctx.JSON(200, http::JSONValue::Map{{"success", true}}); }

// Opens the file at the path it is given and says which that was: for TaskImage::OpenOriginal.
auto OpenRemembering(std::string& path) {
  // Holds a reference to the caller's string, which must outlive the returned function. The path
  // is stored before the opening is tried, so it is known even when that fails.
  return [&path](const std::string& source) {
    path = source;
    return platform::OpenFile::Open(source);
  };
}

// The untouched image, opened so that a compression committing meanwhile cannot put the compressed
// file in its place.
void ServeOriginal(http::Context& ctx, const task::ImagePtr& image) {
  std::string path;
  if (ctx.MayWait()) {
    platform::OpenedFile opened = image->OpenOriginal(OpenRemembering(path));
    return ctx.File(std::move(opened), path);
  }
  // An empty optional means the original could not be had without waiting. Nothing has been
  // answered by then, so the request can still be postponed.
  std::optional<platform::OpenedFile> opened = image->TryOpenOriginal(OpenRemembering(path));
  if (!opened) return ctx.Postpone();
  ctx.File(std::move(*opened), path);
}

// Without waiting only a thumbnail made before is served.
void ServeThumbnail(task::TaskManager& manager, http::Context& ctx, const task::ImagePtr& image) {
  if (!ctx.MayWait()) {
    const std::optional<std::string> cached = image->TryCachedThumbnailPath();
    // No result and an empty path are treated alike here: both leave the work to a run that may
    // wait, where Thumbnail can make the file.
    if (!cached || cached->empty()) return ctx.Postpone();
    return ctx.File(*cached);
  }
  auto [thumbnail, err] = manager.Thumbnail(image);
  if (!err) return ctx.File(thumbnail);
  // When no thumbnail can be made, the original is served in its place, so the client still gets a
  // picture. The warning comes after OpenOriginal because only that call fills in path.
  std::string path;
  platform::OpenedFile opened = image->OpenOriginal(OpenRemembering(path));
  logging::Warn("thumbnail %s %s", path, err);
  ctx.File(std::move(opened), path);
}

void ServeCompressed(http::Context& ctx, const task::ImagePtr& image) {
  // Two kinds of "nothing" must stay apart: an empty optional means the answer is not known
  // without waiting, an empty path means there is no compressed file and gives 404.
  const std::optional<std::string> compressed =
      ctx.MayWait() ? image->CompressedImagePath() : image->TryCompressedImagePath();
  if (!compressed) return ctx.Postpone();
  if (compressed->empty()) return ctx.AbortWithError(404, errorImageNotCompressed);
  ctx.File(*compressed);
}

}  // namespace

void Include(task::TaskManager& manager, ImageListing& listing, http::Context& ctx) {
  PathList request;
  // Binding comes first because the path check reads what it filled in. When either stops the
  // request, no image has been registered.
  if (!ctx.BindJSON(kPathList, request) || RefusedImpossiblePath(ctx, request.Paths)) return;
  const std::vector<task::ImagePtr> added = manager.Include(request.Paths);
  // Paths that add nothing leave the listing as it is; the answer is then an empty list of files.
  if (!added.empty()) listing.Refresh(manager.CountedImageList());
  AnswerFiles(ctx, added);
}

// Gzipped for a client across a network, where 100 000 images make a body of megabytes.
void RegisterImages(task::TaskManager& manager, ImageListing& listing, http::Context& ctx) {
  // One snapshot serves both branches, so the gzipped and the plain body describe the same images.
  // Vary is set before the choice because either answer may end up in a cache.
  const task::CountedImages counted = manager.CountedImageList();
  ctx.SetHeader("Vary", "Accept-Encoding");
  if (ctx.WantsGzip()) {
    // A null result is no error: control falls through to the plain body.
    if (ImageListing::Text gzipped = listing.GzippedBody(counted))
      return ctx.JSONSharedGzipped(200, std::move(gzipped));
  }
  ctx.JSONShared(200, listing.Body(counted));
}

void Remove(task::TaskManager& manager, ImageListing& listing, http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  manager.Remove(request.IDs);
  // Taken after the removal, so the renewed listing no longer counts the removed images. Unlike
  // Include, this happens on every request that binds.
  listing.Refresh(manager.CountedImageList());
  AnswerSuccess(ctx);
}

// Restores that were refused, so the page can say why beside the image, come as "refused" by identifier.
void Restore(task::TaskManager& manager, http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  const task::Refusals refused = manager.Restore(request.IDs);
  if (refused.empty()) return AnswerSuccess(ctx);
  http::JSONValue::Map reasons;
  for (const auto& [id, reason] : refused) reasons.emplace(id, http::JSONValue(reason.Message()));
  // "success" stays true even with refusals, so a client has to look at "refused" as well; that
  // key is absent when every restore went through.
  ctx.JSON(200, http::JSONValue::Map{{"refused", http::JSONValue(std::move(reasons))}, {"success", true}});
}

void KeepCompressed(task::TaskManager& manager, http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  // Unlike Restore, the answer has one shape: "refused" is present even when it is empty.
  auto [freed, refused] = manager.DropOriginals(request.IDs);
  http::JSONValue::Map reasons;
  for (const auto& [id, reason] : refused) reasons.emplace(id, http::JSONValue(reason.Message()));
  ctx.JSON(200, http::JSONValue::Map{{"freed", http::JSONValue(static_cast<long long>(freed))},
                                     {"refused", http::JSONValue(std::move(reasons))}});
}

void Compress(task::TaskManager& manager, http::Context& ctx) {
  IDsAndOption request;
  if (!ctx.BindJSON(kIDsAndOption, request) || RefusedImpossiblePath(ctx, {request.Option.OutputDir})) return;
  // The option is checked before anything is queued, so a bad one is answered with 400 and its
  // message as plain text, and no image is touched.
  if (base::Error err = task::CheckOption(request.Option)) {
    return ctx.Data(400, "text/plain; charset=utf-8", err.Message());
  }
  // The option is moved out of the request, so it must not be read after this line. The queued
  // work shares one constant copy. The "ack" below confirms the queueing, not a finished
  // compression.
  manager.Compress(request.IDs, std::make_shared<const task::Option>(std::move(request.Option)));
  ctx.JSON(200, http::JSONValue::Map{{"ack", true}});
}

// Also tried on the I/O thread: a file answer needs no waiting unless a lock is held (a compression may hold
// an image's across a disk flush) or a thumbnail is still to be made.
void Image(task::TaskManager& manager, http::Context& ctx) {
  const std::string id = ctx.Param("id");
  // The result has two levels: an empty optional means the lookup would have to wait, a null
  // pointer inside it means the identifier is unknown. The order of the two tests below matters,
  // since the second dereferences the optional.
  const std::optional<task::ImagePtr> image = ctx.MayWait() ? manager.GetImage(id) : manager.TryGetImage(id);
  if (!image) return ctx.Postpone();
  if (!*image) return ctx.AbortWithError(404, errorImageNotFound);
  const std::string type = ctx.Param("type");
  if (type == "original") return ServeOriginal(ctx, *image);
  if (type == "thumbnail") return ServeThumbnail(manager, ctx, *image);
  if (type == "compressed") return ServeCompressed(ctx, *image);
  ctx.AbortWithError(404, errorUnknownImageType);
}

}  // namespace web
