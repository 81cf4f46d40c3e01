#include "web/image_listing.h"

#include <gtest/gtest.h>

#include <set>

#include "http/recorded_answer.h"
#include "support/gunzip.h"
#include "task/task_fixture.h"
#include "task/task_manager.h"
#include "web/api.h"

namespace web {
namespace {

using ImageListingTest = task_testing::TaskTest;

std::string FullListing(const task::ImageList& images) {
  std::string json = "{\"files\":";
  JsonableTaskImages(*images, json);
  return json + "}";
}

// The images but those at the indexes gone, as a listing's list.
task::ImageList Without(const std::vector<task::ImagePtr>& images, const std::set<std::size_t>& gone) {
  auto list = std::make_shared<std::vector<task::ImagePtr>>();
  for (std::size_t i = 0; i < images.size(); ++i)
    if (!gone.count(i)) list->push_back(images[i]);
  return task::ImageList(std::move(list));
}

// The kept body must always read as a fresh encoding would, however few chunks were re-encoded.
TEST_F(ImageListingTest, ReencodesWhatChangedAndReadsAsAFreshEncoding) {
  tools_.AddAllWritingZeros(100);
  std::vector<task::ImagePtr> images;
  for (int i = 0; i < 700; ++i) {
    images.push_back(NewImage(MakeImage("i" + std::to_string(i) + ".png", "png"), 1000));
    task::TaskImagePeer::SetOption(*images.back(), {});
  }
  const auto all = std::make_shared<const std::vector<task::ImagePtr>>(images);
  ImageListing listing;
  const auto first = listing.Body(all);
  EXPECT_EQ(*first, FullListing(all));
  EXPECT_EQ(listing.Body(all), first);

  for (int i : {0, 255, 256, 699}) ASSERT_TRUE(images[i]->Compress().Err.Ok());
  const auto second = listing.Body(all);
  EXPECT_EQ(*second, FullListing(all));
  EXPECT_NE(*second, *first);

  ASSERT_TRUE(images[256]->Restore().Ok());
  EXPECT_EQ(*listing.Body(all), FullListing(all));

  const auto fewer = std::make_shared<const std::vector<task::ImagePtr>>(images.begin() + 250, images.begin() + 260);
  EXPECT_EQ(*listing.Body(fewer), FullListing(fewer));
  const auto none = std::make_shared<const std::vector<task::ImagePtr>>();
  EXPECT_EQ(*listing.Body(none), "{\"files\":[]}");
}

// The registry's listing is what the body is kept for: a removal must show in the next body, also when
// nothing else held the listing in between.
TEST_F(ImageListingTest, ARemovedImageLeavesTheNextBody) {
  MakeImage("a.png", "png");
  MakeImage("b.png", "png");
  task::TaskManager manager(workspace_, 1);
  manager.Include({images_});
  ImageListing listing;
  EXPECT_NE(listing.Body(manager.Images())->find("a.png"), std::string::npos);
  manager.Remove({images_ + "/a.png"});
  const auto body = listing.Body(manager.Images());
  EXPECT_EQ(body->find("a.png"), std::string::npos);
  EXPECT_NE(body->find("b.png"), std::string::npos);
}

// With the manager's change count, an unchanged list is recognised without reading the states: every
// change of a state, and of the list, must still show in the next body.
TEST_F(ImageListingTest, ACountedListShowsEveryChangeInTheNextBody) {
  tools_.AddAllWritingZeros(100);
  MakeImage("a.png", "png");
  MakeImage("b.png", "png");
  task::TaskManager manager(workspace_, 1);
  manager.Include({images_});
  const task::ImagePtr a = manager.GetImage(images_ + "/a.png");
  task::TaskImagePeer::SetOption(*a, {});
  ImageListing listing;
  auto expectCurrent = [&](const char* after) {
    const task::CountedImages counted = manager.CountedImageList();
    EXPECT_EQ(*listing.Body(counted), FullListing(counted.Images)) << after;
  };
  expectCurrent("include");
  expectCurrent("nothing");
  ASSERT_TRUE(a->Compress().Err.Ok());
  expectCurrent("compression");
  ASSERT_TRUE(a->Restore().Ok());
  expectCurrent("restore");
  MakeImage("c.png", "png");
  manager.Include({images_});
  expectCurrent("include of one more");
  manager.Remove({images_ + "/b.png"});
  expectCurrent("removal");
}

// Entries of images that stay are copied from the last body: whatever left, came or changed in between,
// and in whatever order the lists come, the body must read as a fresh encoding would.
TEST_F(ImageListingTest, KeepsTheEntriesOfImagesThatStayAcrossRemovalsAndAdditions) {
  tools_.AddAllWritingZeros(100);
  std::vector<task::ImagePtr> images;
  for (int i = 0; i < 40; ++i) {
    images.push_back(NewImage(MakeImage("i" + std::to_string(i) + ".png", "png"), 1000));
    task::TaskImagePeer::SetOption(*images.back(), {});
  }
  auto without = [&images](const std::set<std::size_t>& gone) { return Without(images, gone); };
  ImageListing listing;
  const task::ImageList first = without({5, 17});
  EXPECT_EQ(*listing.Body(first), FullListing(first));

  ASSERT_TRUE(images[20]->Compress().Err.Ok());
  const task::ImageList second = without({0, 10, 11, 39});
  EXPECT_EQ(*listing.Body(second), FullListing(second));
  EXPECT_EQ(*listing.Body(first), FullListing(first));

  auto reversed = std::make_shared<std::vector<task::ImagePtr>>(second->rbegin(), second->rend());
  const task::ImageList third(std::move(reversed));
  EXPECT_EQ(*listing.Body(third), FullListing(third));
  const task::ImageList one = without({});
  EXPECT_EQ(*listing.Body(one), FullListing(one));
}

// GET /images goes gzipped only to a client that takes gzip from across a network; on this machine sending
// is cheaper than compressing. The gzip form must follow every change as the body does, also when the
// encoding it was made for is written over by a later renewal.
TEST_F(ImageListingTest, GzipsTheListingForClientsAcrossANetwork) {
  MakeImage("a.png", "png");
  MakeImage("b.png", "png");
  MakeImage("c.png", "png");
  task::TaskManager manager(workspace_, 1);
  manager.Include({images_});
  ImageListing listing;
  auto get = [&](bool loopback, const char* acceptEncoding) {
    http::Request request;
    request.Method = "GET";
    request.Path = "/images";
    request.RemoteIsLoopback = loopback;
    if (*acceptEncoding) request.Headers.emplace_back("Accept-Encoding", acceptEncoding);
    http::Context ctx(request);
    RegisterImages(manager, listing, ctx);
    return RecordedAnswer(ctx);
  };
  for (const auto& [loopback, acceptEncoding] :
       {std::pair{true, "gzip, deflate"}, std::pair{false, ""}, std::pair{false, "gzip;q=0"}}) {
    const RecordedAnswer plain = get(loopback, acceptEncoding);
    EXPECT_EQ(plain.Header("Content-Encoding"), "") << loopback << acceptEncoding;
    EXPECT_EQ(plain.Header("Vary"), "Accept-Encoding");
    EXPECT_EQ(plain.Body, FullListing(manager.Images()));
  }
  for (const char* removed : {"a.png", "b.png", "c.png"}) {
    const RecordedAnswer gzipped = get(false, "gzip, deflate, br");
    EXPECT_EQ(gzipped.Header("Content-Encoding"), "gzip");
    EXPECT_EQ(gzipped.Header("Vary"), "Accept-Encoding");
    EXPECT_EQ(gzipped.ContentLength, gzipped.Body.size());
    EXPECT_EQ(testing_support::Gunzip(gzipped.Body), FullListing(manager.Images())) << "before removing " << removed;
    manager.Remove({images_ + "/" + removed});
    listing.Refresh(manager.CountedImageList());
  }
  EXPECT_EQ(testing_support::Gunzip(get(false, "gzip").Body), "{\"files\":[]}");
}

// The gzip form of a long list is put together from pieces deflated apart, those whose text stayed the same
// taken over from the last form: whatever came, went or changed, and whether or not the bodies in between
// were gzipped, it must inflate to the body.
TEST_F(ImageListingTest, AGzippedLongListInflatesToTheBodyAcrossChanges) {
  tools_.AddAllWritingZeros(100);
  std::vector<task::ImagePtr> images;
  for (int i = 0; i < 20000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/i%05d.png", i);
    images.push_back(NewImage(images_ + name, 1000 + i));
  }
  images[7000] = NewImage(MakeImage("i07000.png", "png"), 1000);
  task::TaskImagePeer::SetOption(*images[7000], {});
  auto without = [&images](const std::set<std::size_t>& gone) { return Without(images, gone); };
  ImageListing listing;
  auto expectInflatesToTheBody = [&listing](const task::ImageList& list, const char* after) {
    const auto gzipped = listing.GzippedBody(list);
    ASSERT_TRUE(gzipped) << after;
    EXPECT_EQ(testing_support::Gunzip(*gzipped), FullListing(list)) << after;
  };
  const task::ImageList all = without({});
  expectInflatesToTheBody(all, "the first");
  expectInflatesToTheBody(without({0, 4000, 12345, 19999}), "removals at both ends and in between");
  ASSERT_TRUE(images[7000]->Compress().Err.Ok());
  expectInflatesToTheBody(without({4000}), "a compression and images back");
  EXPECT_EQ(*listing.Body(without({1, 2, 3})), FullListing(without({1, 2, 3})));
  expectInflatesToTheBody(without({1, 2, 3}), "a body listed without gzip first");
  expectInflatesToTheBody(without({}), "all of them again");
}

}  // namespace
}  // namespace web
