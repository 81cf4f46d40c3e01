/*
 * Answers with the image identifiers of one activity snapshot, so the running and waiting lists
 * come from the same call; an idle manager gives two empty lists.
 */
#include "web/queue.h"

#include "http/json.h"

namespace web {

namespace {

http::JSONValue IDs(const std::vector<task::ImagePtr>& images) {
  std::vector<std::string> out;
  out.reserve(images.size());
  for (const task::ImagePtr& image : images) out.push_back(image->ID());
  return http::JSONValue(std::move(out));
}

}  // namespace

void Queue(task::TaskManager& manager, http::Context& ctx) {
  const task::Activity activity = manager.CurrentActivity();
  ctx.JSON(200, http::JSONValue::Map{{"running", IDs(activity.Running)}, {"waiting", IDs(activity.Waiting)}});
}

}  // namespace web
