/*
 * Answers with the identifiers of running and waiting images, both lists taken from a single
 * CurrentActivity call so that they describe the same reading of the manager.
 */
#include "web/queue.h"

#include "http/json.h"

namespace web {

namespace {

http::Json Ids(const std::vector<task::ImagePtr>& images) {
  std::vector<std::string> out;
  out.reserve(images.size());
  for (const task::ImagePtr& image : images) out.push_back(image->ID());
  return http::Json(std::move(out));
}

}  // namespace

void Queue(task::TaskManager& manager, http::Context& ctx) {
  const task::Activity activity = manager.CurrentActivity();
  ctx.JSON(200, http::Json::Map{{"running", Ids(activity.Running)}, {"waiting", Ids(activity.Waiting)}});
}

}  // namespace web
