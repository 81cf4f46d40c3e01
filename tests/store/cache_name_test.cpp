/*
 * Pins how an image path becomes a cache file name, and how a backup name adds a tag to it and is
 * matched to its image again.
 */
#include "store/cache_name.h"

#include <gtest/gtest.h>

namespace store {
namespace {

TEST(CacheName, IsURLSafeBase64OrAHashForLongPaths) {
  EXPECT_EQ(CacheName("/a/b?>.png"), "L2EvYj8-LnBuZw==");
  // Base64 turns 189 bytes into 189 / 3 * 4 = 252 characters; 190 would need 256, past the usual
  // 255-byte limit for a file name.
  EXPECT_EQ(CacheName(std::string(189, 'a')).size(), 252u);
  const std::string longName = CacheName(std::string(190, 'a'));
  EXPECT_EQ(longName, CacheName(std::string(190, 'a')));
  EXPECT_NE(longName, CacheName(std::string(191, 'a')));
  EXPECT_EQ(longName.rfind("sha256.", 0), 0u);
  EXPECT_EQ(longName.size(), 7u + 64u);
}

TEST(BackupName, NamesOneBackupPerTagOfItsImageOnly) {
  const std::string name = BackupName("/a/b.png", 0x2a);
  EXPECT_EQ(name, CacheName("/a/b.png") + ".000000000000002a");
  uint64_t tag = 0;
  EXPECT_TRUE(IsBackupNameOf(name, "/a/b.png", tag));
  EXPECT_EQ(tag, 0x2au);
  EXPECT_EQ(BackupStem(name), CacheName("/a/b.png"));
  EXPECT_FALSE(IsBackupNameOf(name, "/a/c.png", tag));
  // Upper-case hex is refused, so a tag has one spelling only.
  EXPECT_FALSE(IsBackupNameOf(CacheName("/a/b.png") + ".000000000000002A", "/a/b.png", tag));
  // A name without a tag still matches its image, and sets tag to 0.
  EXPECT_TRUE(IsBackupNameOf(CacheName("/a/b.png"), "/a/b.png", tag));
  EXPECT_EQ(tag, 0u);
}

}  // namespace
}  // namespace store
