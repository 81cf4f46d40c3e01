#include "web/image_listing.h"

#include <algorithm>
#include <charconv>

#include "http/json.h"

namespace web {

namespace {

// Images per chunk: small enough that a change re-encodes little, large enough that the bookkeeping is
// negligible.
constexpr std::size_t kChunk = 256;
constexpr std::string_view kHead = "{\"files\":[";
constexpr std::string_view kTail = "]}";

void appendInteger(std::string& out, int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// What an image's entry shows of its state: the compressed size, or -1 while not compressed.
int64_t Shown(const task::TaskImage& image) {
  const task::TaskImage::State state = image.Snapshot();
  return state.IsCompressed ? state.CompressedSize : -1;
}

void appendImage(const task::TaskImage& image, int64_t shown, std::string& json) {
  json += '{';
  if (shown >= 0) {
    json += "\"compressedSize\":";
    appendInteger(json, shown);
    json += ',';
  }
  json += "\"id\":\"";
  appendInteger(json, static_cast<int64_t>(image.Number()));
  json += "\",\"originalSize\":";
  appendInteger(json, image.OriginalSize);
  json += ",\"path\":";
  http::AppendJsonString(json, image.Path);
  json += '}';
}

}  // namespace

void jsonableTaskImages(const std::vector<task::ImagePtr>& images, std::string& json) {
  std::size_t size = json.size() + 2;
  for (const task::ImagePtr& image : images) size += image->Path.size() + 96;
  json.reserve(size);
  json += '[';
  for (const task::ImagePtr& image : images) {
    if (&image != &images.front()) json += ',';
    appendImage(*image, Shown(*image), json);
  }
  json += ']';
}

std::shared_ptr<const std::string> ImageListing::Body(const task::ImageList& images) {
  std::scoped_lock lock(mu_);
  const std::vector<task::ImagePtr>& list = *images;
  const bool sameImages = images_.lock() == images && body_;
  std::vector<bool> stale((list.size() + kChunk - 1) / kChunk, !sameImages);
  if (!sameImages) shown_.assign(list.size(), -1);
  bool anyStale = !sameImages;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int64_t shown = Shown(*list[i]);
    if (shown == shown_[i] && sameImages) continue;
    shown_[i] = shown;
    stale[i / kChunk] = true;
    anyStale = true;
  }
  if (!anyStale) return body_;

  // Chunks that did not change are copied from the last body as they are.
  auto body = std::make_shared<std::string>();
  body->reserve(body_ && sameImages ? body_->size() + 64 * kChunk : kHead.size() + list.size() * 128);
  *body += kHead;
  std::vector<std::size_t> starts(stale.size() + 1);
  for (std::size_t chunk = 0; chunk < stale.size(); ++chunk) {
    starts[chunk] = body->size();
    if (stale[chunk]) {
      encodeChunk(list, chunk, *body);
    } else {
      body->append(*body_, chunkStarts_[chunk], chunkStarts_[chunk + 1] - chunkStarts_[chunk]);
    }
  }
  starts.back() = body->size();
  *body += kTail;
  images_ = images;
  chunkStarts_ = std::move(starts);
  body_ = std::move(body);
  return body_;
}

// Lock held. The images of one chunk, each with its state as shown_ holds it, with the comma that
// separates it from the chunk before.
void ImageListing::encodeChunk(const std::vector<task::ImagePtr>& list, std::size_t chunk, std::string& out) const {
  for (std::size_t i = chunk * kChunk; i < std::min(list.size(), (chunk + 1) * kChunk); ++i) {
    if (i > 0) out += ',';
    appendImage(*list[i], shown_[i], out);
  }
}

}  // namespace web
