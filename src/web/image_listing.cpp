#include "web/image_listing.h"

#include "http/json_writer.h"
#include "log/log.h"

namespace web {

namespace {

constexpr std::string_view kHead = "{\"files\":[";
constexpr std::string_view kTail = "]}";

// Which of an image's views its entry shows: read before the view, so an entry is never older than the
// version it is kept under.
uint64_t Shown(const task::TaskImage& image) { return image.Version(); }

// The keys in byte order: compressedSize, id, originalSize, outputPath, path, reason, score, state,
// undoable.
void WriteImage(http::JSONWriter& json, const task::TaskImage& image) {
  const std::shared_ptr<const task::TaskImage::View> view = image.Snapshot();
  const bool ended = view->Last.What == task::Outcome::State::Kept || view->Last.What == task::Outcome::State::Failed;
  json.BeginObject();
  if (view->IsCompressed) json.Field("compressedSize", view->CompressedSize);
  json.Field("id", image.ID());
  json.Field("originalSize", image.OriginalSize);
  if (view->IsCompressed && !view->OutputPath.empty()) json.Field("outputPath", view->OutputPath);
  json.Field("path", image.Path);
  if (ended) json.Field("reason", view->Last.Reason);
  if (view->IsCompressed && view->Score) json.DecimalField("score", *view->Score);
  if (ended) json.Field("state", task::StateName(view->Last.What));
  if (view->IsCompressed && !view->Undoable) {
    json.Key("undoable");
    json.Bool(false);
  }
  json.EndObject();
}

}  // namespace

void JsonableTaskImages(const std::vector<task::ImagePtr>& images, std::string& json) {
  std::size_t size = json.size() + 2;
  for (const task::ImagePtr& image : images) size += image->Path.size() + 96;
  json.reserve(size);
  http::JSONWriter writer(json);
  writer.BeginArray();
  for (const task::ImagePtr& image : images) WriteImage(writer, *image);
  writer.EndArray();
}

ImageListing::EncodingPtr ImageListing::Current(const task::ImageList& images, std::optional<uint64_t> changes) {
  EncodingPtr published = encoding_.load();
  if (published && Describes(*published, images, changes)) return published;
  base::MutexLock lock(mu_);
  // Another request may have renewed it while this one waited.
  published = encoding_.load();
  if (published && Describes(*published, images, changes)) return published;
  std::unique_ptr<Encoding> next = recycler_->Take();
  Encode(images, changes, published.get(), *next);
  const std::shared_ptr<Encoding> renewed(next.release(),
                                          [recycler = recycler_](Encoding* done) { recycler->Keep(done); });
  encoding_.store(renewed);
  return renewed;
}

ImageListing::Text ImageListing::Body(const task::ImageList& images, std::optional<uint64_t> changes) {
  const EncodingPtr encoding = Current(images, changes);
  return {encoding, &encoding->Body};
}

ImageListing::Text ImageListing::GzippedBody(const task::ImageList& images, std::optional<uint64_t> changes) {
  return GzipOf(*Current(images, changes));
}

ImageListing::Text ImageListing::GzipOf(const Encoding& encoding) {
  if (Text made = encoding.Gzipped.load()) return made;
  base::MutexLock lock(encoding.GzipMu);
  // Another request may have made it while this one waited.
  if (Text made = encoding.Gzipped.load()) return made;
  if (!encoding.Pieces.IsCut()) encoding.Pieces.CutBody(*encoding.Images, encoding.Starts, encoding.Body);
  auto [gzipped, err] = encoding.Pieces.Gzip(encoding.Body);
  if (err) {
    logging::Warn("GET /images answered without gzip: %v", err);
    return nullptr;
  }
  Text made = std::make_shared<const std::string>(std::move(gzipped));
  encoding.Gzipped.store(made);
  return made;
}

// Made for the next request, not this caller.
void ImageListing::Refresh(const task::CountedImages& counted) {
  const EncodingPtr last = encoding_.load();
  if (!last) return;
  const EncodingPtr renewed = Current(counted.Images, counted.Changes);
  if (renewed != last && last->Gzipped.load()) (void)GzipOf(*renewed);
}

void ImageListing::Recycler::Keep(Encoding* encoding) {
  encoding->Images.reset();  // the images it listed need not outlive it, nor its gzip form
  encoding->Gzipped.store(nullptr);
  encoding->Pieces.Clear();
  base::MutexLock lock(mu_);
  spare_.reset(encoding);
}

std::unique_ptr<ImageListing::Encoding> ImageListing::Recycler::Take() {
  base::MutexLock lock(mu_);
  if (!spare_) return std::make_unique<Encoding>();
  spare_->Body.clear();
  return std::move(spare_);
}

// The states are read after the caller read changes, so an encoding that shows them all shows every
// change counted up to changes.
bool ImageListing::Describes(const Encoding& encoding, const task::ImageList& images, std::optional<uint64_t> changes) {
  if (encoding.Images != images) return false;
  uint64_t known = encoding.CurrentAt.load(std::memory_order_acquire);
  if (changes && known == *changes) return true;
  const std::vector<task::ImagePtr>& list = *images;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (Shown(*list[i]) != encoding.Shown[i]) return false;
  }
  while (changes && (known == kNoCount || known < *changes) &&
         !encoding.CurrentAt.compare_exchange_weak(known, *changes, std::memory_order_acq_rel)) {
  }
  return true;
}

// Both lists are in path order, so one walk along the last list finds each image that is still there;
// runs of such images whose entries lie side by side in the last body are copied in one piece.
void ImageListing::Encode(const task::ImageList& images, std::optional<uint64_t> changes, const Encoding* last,
                          Encoding& next) {
  const std::vector<task::ImagePtr>& list = *images;
  next.Images = images;
  next.CurrentAt.store(changes.value_or(kNoCount), std::memory_order_relaxed);
  next.Shown.resize(list.size());
  next.Starts.resize(list.size() + 1);
  std::string* body = &next.Body;
  // Room for the last body and more for each image it did not have; a fresh text gets some more for
  // entries that grow, so that the spare it becomes takes the next renewal without moving.
  const std::size_t lastSize = last ? last->Body.size() : kHead.size() + kTail.size();
  const std::size_t lastCount = last ? last->Shown.size() : 0;
  const std::size_t room = lastSize + 128 * (list.size() > lastCount ? list.size() - lastCount : 0);
  if (body->capacity() < room) body->reserve(room + room / 8);
  *body += kHead;

  const std::vector<task::ImagePtr> none;
  const std::vector<task::ImagePtr>& before = last ? *last->Images : none;
  std::size_t at = 0;                  // the walk's place in the last list
  std::size_t runFrom = 0, runTo = 0;  // the last list's entries waiting to be copied
  std::size_t runAt = 0;               // the index in the new list of the run's first
  auto copyRun = [&] {
    if (runFrom == runTo) return;
    if (runAt > 0) *body += ',';
    const std::size_t from = last->Starts[runFrom];
    const std::size_t base = body->size();
    body->append(last->Body, from, last->Starts[runTo] - 1 - from);
    for (std::size_t k = runFrom; k < runTo; ++k) next.Starts[runAt + k - runFrom] = base + last->Starts[k] - from;
    runFrom = runTo = 0;
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    const task::TaskImage& image = *list[i];
    const uint64_t shown = Shown(image);
    next.Shown[i] = shown;
    while (at < before.size() && before[at].get() != &image && before[at]->Path < image.Path) ++at;
    if (at < before.size() && before[at].get() == &image && last->Shown[at] == shown) {
      if (runFrom == runTo || runTo != at) {
        copyRun();
        runFrom = at;
        runAt = i;
      }
      runTo = ++at;
      continue;
    }
    copyRun();
    if (i > 0) *body += ',';
    next.Starts[i] = body->size();
    http::JSONWriter writer(*body);
    WriteImage(writer, image);
  }
  copyRun();
  next.Starts.back() = body->size() + 1;
  *body += kTail;
  // A body that was gzipped will be again: what stayed the same need not be deflated again.
  if (last && last->Gzipped.load()) {
    next.Pieces.CutBody(list, next.Starts, next.Body);
    next.Pieces.TakeUnchanged(last->Pieces, last->Body, next.Body);
  }
}

}  // namespace web
