/*
 * Checks the order, uniqueness and waiting of the image queue, first from one thread and then with
 * a second thread that appends or stops. Images are told apart by record, not by their fields.
 */
#include <gtest/gtest.h>

#include "task/image_queue.h"
#include "task/task_fixture.h"

namespace task {
namespace {

TEST(ImageQueue, IsFirstInFirstOutWithEachImageOnce) {
  ImageQueue queue;
  auto a = task_testing::Record("/a.png", 1), b = task_testing::Record("/b.png", 1),
       c = task_testing::Record("/c.png", 1);
  EXPECT_EQ(queue.Pop(), nullptr);

  queue.Append(a);
  queue.Append(b);
  // The repeated append is ignored and a keeps its first place, giving a, b, c.
  queue.Append(a);
  queue.Append(c);
  EXPECT_EQ(queue.Length(), 3u);
  EXPECT_EQ(queue.Snapshot(), (std::vector<ImageQueue::Image>{a, b, c}));

  queue.Remove(b);
  queue.Remove(b);
  queue.Remove(task_testing::Record("/b.png", 1));  // equal fields, another record
  EXPECT_EQ(queue.Length(), 2u);
  EXPECT_EQ(queue.Pop(), a);
  // Once popped, an image may be queued again, now behind c.
  queue.Append(a);
  EXPECT_EQ(queue.Pop(), c);
  EXPECT_EQ(queue.Pop(), a);
  EXPECT_EQ(queue.Pop(), nullptr);
}

TEST(ImageQueue, WaitForAnyWakesOnAppendAndOnAStop) {
  ImageQueue queue;
  std::stop_source stop;
  auto a = task_testing::Record("/a.png", 1);
  // The append may come before or after the wait begins; both must return true.
  std::thread appender([&] { queue.Append(a); });
  EXPECT_TRUE(queue.WaitForAny(stop.get_token()));
  EXPECT_EQ(queue.Pop(), a);
  appender.join();

  // A shutdown must not wait for an image that never comes.
  std::thread stopper([&] { stop.request_stop(); });
  EXPECT_FALSE(queue.WaitForAny(stop.get_token()));
  stopper.join();
  queue.Append(a);
  EXPECT_TRUE(queue.WaitForAny(stop.get_token())) << "a waiting image is told even after the stop";
}

}  // namespace
}  // namespace task
