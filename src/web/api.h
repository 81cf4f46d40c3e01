#pragma once

#include <memory>
#include <string>
#include <vector>

#include "http/context.h"
#include "task/task_manager.h"
#include "web/image_listing.h"

// The image endpoints: thin handlers that read a request, call one operation of the task manager they are
// given and answer at once. They keep no state; any number run at the same time on the server's handler
// threads.
namespace web {

struct PathList {
  std::vector<std::string> Paths;
};

struct IDList {
  std::vector<std::string> IDs;
};

struct IDsAndOption {
  std::vector<std::string> IDs;
  task::Option Option;
};

// POST "/include": registers the images under the given paths; answers the new ones. The kept listing
// is renewed before the answer, for the page to list the images at once.
void Include(task::TaskManager& manager, ImageListing& listing, http::Context& ctx);
// GET "/images": every registered image, the body kept by listing from one request to the next.
void RegisterImages(task::TaskManager& manager, ImageListing& listing, http::Context& ctx);
// POST "/remove": forgets the images, putting backups back; renews the kept listing, as Include does.
void Remove(task::TaskManager& manager, ImageListing& listing, http::Context& ctx);
// POST "/restore": undoes the compressions.
void Restore(task::TaskManager& manager, http::Context& ctx);
// POST "/keep": keeps the compressed images for good, dropping the backups of their originals;
// {"freed":BYTES,"refused":{ID:REASON...}}.
void KeepCompressed(task::TaskManager& manager, http::Context& ctx);
// POST "/compress": queues the images (all of them for an empty list) with the option.
void Compress(task::TaskManager& manager, http::Context& ctx);
// GET "/image/:id/:type": the untouched image, its thumbnail or its compressed file.
void Image(task::TaskManager& manager, http::Context& ctx);

}  // namespace web
