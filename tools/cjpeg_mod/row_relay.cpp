/*
 * Passes row batches through a ring of four slots under one mutex and one condition variable;
 * batch n sits in slot n % 4. The writer alternates Claim and Publish and ends with Close, while a
 * reader alternates Read and Release until Read returns nullptr.
 */
#include "cjpeg_mod/row_relay.h"

namespace tools {

namespace {
// Enough for the decoder to run ahead of a reader that is busy with a batch.
constexpr std::size_t kSlots = 4;
}  // namespace

RowRelay::RowRelay(std::size_t rowBytes, JDIMENSION rowsPerBatch, int readers)
    : slots_(kSlots), taken_(static_cast<std::size_t>(readers), 0) {
  for (Slot& slot : slots_) {
    slot.Samples.resize(rowBytes * rowsPerBatch);
    // These pointers go into Samples, which must not be resized afterwards.
    for (JDIMENSION r = 0; r < rowsPerBatch; ++r) slot.Rows.push_back(&slot.Samples[rowBytes * r]);
  }
}

JSAMPARRAY RowRelay::Claim() {
  std::unique_lock lock(mu_);
  // Batch 4 reuses slot 0, so it waits here until batch 0 has been released by every reader.
  changed_.wait(lock, [&] { return abandoned_ || SlotOf(published_).ReadersLeft == 0; });
  return abandoned_ ? nullptr : SlotOf(published_).Rows.data();
}

void RowRelay::Publish(JDIMENSION count) {
  {
    std::scoped_lock lock(mu_);
    Slot& slot = SlotOf(published_);
    slot.Count = count;
    slot.ReadersLeft = static_cast<int>(taken_.size());
    ++published_;
  }
  changed_.notify_all();
}

void RowRelay::Close() {
  {
    std::scoped_lock lock(mu_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::pair<JSAMPARRAY, JDIMENSION> RowRelay::Read(int reader) {
  std::unique_lock lock(mu_);
  const std::size_t batch = taken_[reader];
  changed_.wait(lock, [&] { return abandoned_ || closed_ || batch < published_; });
  // Close alone loses nothing: batches already published are still handed out. Abandon drops them.
  if (abandoned_ || batch >= published_) return {nullptr, 0};
  Slot& slot = SlotOf(batch);
  return {slot.Rows.data(), slot.Count};
}

void RowRelay::Release(int reader) {
  {
    std::scoped_lock lock(mu_);
    --SlotOf(taken_[reader]).ReadersLeft;
    ++taken_[reader];
  }
  changed_.notify_all();
}

void RowRelay::Abandon() {
  {
    std::scoped_lock lock(mu_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

}  // namespace tools
