#include "web/queue.h"

#include "task/manager.h"

namespace web {

namespace {

http::Json Ids(const std::vector<task::ImagePtr>& images) {
  std::vector<std::string> out;
  out.reserve(images.size());
  for (const task::ImagePtr& image : images) out.push_back(image->ID());
  return http::Json(std::move(out));
}

}  // namespace

void Queue(http::Context& ctx) {
  const task::Activity activity = task::Manager().CurrentActivity();
  ctx.JSON(200, http::Json::Map{{"running", Ids(activity.Running)}, {"waiting", Ids(activity.Waiting)}});
}

}  // namespace web
