#include "task/thumbnail_maker.h"

namespace task {

namespace {

// One of the semaphore's slots, held for a scope.
class Slot {
 public:
  explicit Slot(std::counting_semaphore<>& semaphore) : semaphore_(semaphore) { semaphore_.acquire(); }
  ~Slot() { semaphore_.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  std::counting_semaphore<>& semaphore_;
};

}  // namespace

ThumbnailMaker::Result ThumbnailMaker::PathOf(const ImagePtr& image) {
  if (std::string cached = image->CachedThumbnailPath(); !cached.empty()) return {std::move(cached), {}};
  std::promise<Result> promise;
  {
    base::UniqueMutexLock lock(mu_);
    if (auto it = inFlight_.find(image.get()); it != inFlight_.end()) {
      std::shared_future<Result> shared = it->second;
      lock.Unlock();
      return shared.get();
    }
    // A decode that ended since the first look left its thumbnail recorded before it let go of its entry.
    if (std::string cached = image->CachedThumbnailPath(); !cached.empty()) return {std::move(cached), {}};
    inFlight_.emplace(image.get(), promise.get_future().share());
  }
  // Forgotten on every way out, so a failure that escapes leaves no entry that later requests would wait on.
  struct Forget {
    ThumbnailMaker& Maker;
    const TaskImage* Image;
    ~Forget() {
      base::MutexLock lock(Maker.mu_);
      Maker.inFlight_.erase(Image);
    }
  } forget{*this, image.get()};
  Result result = Produce(image);
  promise.set_value(result);
  return result;
}

ThumbnailMaker::Result ThumbnailMaker::Produce(const ImagePtr& image) {
  Slot slot(decoders_);
  return make_(*image);
}

}  // namespace task
