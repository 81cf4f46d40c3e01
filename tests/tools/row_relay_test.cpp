#include "cjpeg_mod/row_relay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace tools {
namespace {

TEST(RowRelay, EveryReaderTakesEveryBatchInOrder) {
  constexpr int kBatches = 50;  // many times the buffers the relay has, so the writer waits for the readers
  RowRelay relay(4, 2, 2);
  std::vector<int> seen[2];
  {
    std::vector<std::jthread> readers;
    for (int r = 0; r < 2; ++r) {
      readers.emplace_back([&, r] {
        while (true) {
          const auto [rows, count] = relay.Read(r);
          if (!rows) break;
          seen[r].push_back(rows[0][0] + 100 * rows[count - 1][3]);
          relay.Release(r);
        }
      });
    }
    for (int batch = 0; batch < kBatches; ++batch) {
      JSAMPARRAY rows = relay.Claim();
      ASSERT_NE(rows, nullptr);
      const JDIMENSION count = batch % 2 + 1;
      rows[0][0] = static_cast<JSAMPLE>(batch);
      rows[count - 1][3] = static_cast<JSAMPLE>(count);
      relay.Publish(count);
    }
    relay.Close();
  }
  std::vector<int> expected;
  for (int batch = 0; batch < kBatches; ++batch) expected.push_back(batch + 100 * (batch % 2 + 1));
  EXPECT_EQ(seen[0], expected);
  EXPECT_EQ(seen[1], expected);
}

TEST(RowRelay, GivingUpWakesAWaitingWriterAndAWaitingReader) {
  RowRelay relay(4, 1, 2);
  {
    // Reader 0 never reads, so the writer runs out of buffers and waits in Claim, and reader 1, having taken
    // what there was, waits in Read.
    std::jthread reader([&] {
      while (relay.Read(1).first) relay.Release(1);
    });
    std::jthread writer([&] {
      while (JSAMPARRAY rows = relay.Claim()) {
        rows[0][0] = 1;
        relay.Publish(1);
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    relay.Abandon();
  }
  EXPECT_EQ(relay.Claim(), nullptr);
  EXPECT_EQ(relay.Read(0).first, nullptr);
}

}  // namespace
}  // namespace tools
