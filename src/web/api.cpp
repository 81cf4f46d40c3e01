#include "web/api.h"

#include "http/json.h"
#include "log/log.h"
#include "task/manager.h"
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
const auto kIDsAndOption = http::Record<IDsAndOption>("IDsAndOption")
                               .Texts("ids", &IDsAndOption::IDs)
                               .Nested("option", &IDsAndOption::Option, kOption);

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

void ServeThumbnail(http::Context& ctx, const task::ImagePtr& image) {
  auto [thumbnail, err] = task::Manager().Thumbnail(image);
  if (!err) return ctx.File(thumbnail);
  auto [opened, path] = OpenOriginal(image);
  logging::Warn("thumbnail %s %s", path, err);
  ctx.File(std::move(opened), path);
}

void ServeCompressed(http::Context& ctx, const task::ImagePtr& image) {
  const std::string compressed = image->CompressedImagePath();
  if (compressed.empty()) return ctx.AbortWithError(404, errorImageNotCompressed);
  ctx.File(compressed);
}

ImageListing& Listing() {
  static ImageListing cache;
  return cache;
}

}  // namespace

void Include(http::Context& ctx) {
  PathList request;
  if (!ctx.BindJSON(kPathList, request)) return;
  AnswerFiles(ctx, task::Manager().Include(request.Paths));
}

void RegisterImages(http::Context& ctx) { ctx.JSONShared(200, Listing().Body(task::Manager().Images())); }

void Remove(http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  task::Manager().Remove(request.IDs);
  AnswerSuccess(ctx);
}

// Restores that were refused, so the page can say why beside the image, come as "refused" by identifier.
void Restore(http::Context& ctx) {
  IDList request;
  if (!ctx.BindJSON(kIDList, request)) return;
  const std::map<std::string, std::string> refused = task::Manager().Restore(request.IDs);
  if (refused.empty()) return AnswerSuccess(ctx);
  http::Json::Map reasons;
  for (const auto& [id, reason] : refused) reasons.emplace(id, http::Json(reason));
  ctx.JSON(200, http::Json::Map{{"refused", http::Json(std::move(reasons))}, {"success", true}});
}

void Compress(http::Context& ctx) {
  IDsAndOption request;
  if (!ctx.BindJSON(kIDsAndOption, request)) return;
  task::Manager().Compress(request.IDs, std::make_shared<const task::Option>(std::move(request.Option)));
  ctx.JSON(200, http::Json::Map{{"ack", true}});
}

void Image(http::Context& ctx) {
  const task::ImagePtr image = task::Manager().GetImage(ctx.Param("id"));
  if (!image) return ctx.AbortWithError(404, errorImageNotFound);
  const std::string type = ctx.Param("type");
  if (type == "original") return ServeOriginal(ctx, image);
  if (type == "thumbnail") return ServeThumbnail(ctx, image);
  if (type == "compressed") return ServeCompressed(ctx, image);
  ctx.AbortWithError(404, errorUnknownImageType);
}

}  // namespace web
