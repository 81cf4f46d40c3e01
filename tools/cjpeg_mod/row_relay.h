#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace tools {

// Batches of pixel rows handed from one writer (the decoder's thread) to a fixed number of readers (the
// encoders' threads), each of which takes every batch in order. A batch's buffer is filled again once every
// reader is done with it. Any side may give up, which wakes the others. Safe from any thread; a lock is
// never held while the caller works on a batch.
class RowRelay {
 public:
  // Batches of up to `rowsPerBatch` rows of `rowBytes` bytes, `readers` readers numbered from 0.
  RowRelay(std::size_t rowBytes, JDIMENSION rowsPerBatch, int readers);

  // The writer's next buffer to fill; waits until every reader is done with it. nullptr once given up.
  JSAMPARRAY Claim();
  // Hands the claimed buffer, with `count` rows filled, to every reader.
  void Publish(JDIMENSION count);
  // Says that no batch follows.
  void Close();

  // Reader r's next batch and its row count; {nullptr, 0} after the last one or once given up.
  std::pair<JSAMPARRAY, JDIMENSION> Read(int reader);
  // Reader r is done with the batch that Read gave it.
  void Release(int reader);

  // Gives up: every Claim and Read from now on returns nullptr.
  void Abandon();

 private:
  struct Slot {
    std::vector<JSAMPLE> Samples;
    std::vector<JSAMPROW> Rows;
    JDIMENSION Count = 0;
    int ReadersLeft = 0;  // readers yet to release the batch in it
  };
  Slot& SlotOf(std::size_t batch) { return slots_[batch % slots_.size()]; }

  std::mutex mu_;
  std::condition_variable changed_;
  // Guarded by mu_:
  std::vector<Slot> slots_;
  std::size_t published_ = 0;       // batches published so far
  std::vector<std::size_t> taken_;  // per reader, batches read so far
  bool closed_ = false;
  bool abandoned_ = false;
};

}  // namespace tools
