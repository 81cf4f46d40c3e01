/*
 * Checks that a message's JSON has no spaces and sorts its payload keys, and that the same payload
 * becomes map[key:value] text for the log.
 */
#include "web/events.h"

#include <gtest/gtest.h>

namespace {

TEST(EventMessage, IsCompactJSONWithSortedPayloadKeysAndReadsAsAMapInTheLog) {
  const web::PayloadMap success{{"id", std::string("7")}, {"compressed_size", int64_t{9120}}};
  EXPECT_EQ((web::Msg{"COMPRESS_SUCCESS", success}.JSON()),
            "{\"kind\":\"COMPRESS_SUCCESS\",\"payload\":{\"compressed_size\":9120,\"id\":\"7\"}}");
  EXPECT_EQ(web::PayloadText(success), "map[compressed_size:9120 id:7]");

  const web::PayloadMap failed{{"id", std::string("7")}, {"error", std::string("COMPRESS_<LARGER>")}};
  EXPECT_EQ((web::Msg{"COMPRESS_FAILED", failed}.JSON()),
            "{\"kind\":\"COMPRESS_FAILED\",\"payload\":{\"error\":\"COMPRESS_\\u003cLARGER\\u003e\",\"id\":\"7\"}}");
}

}  // namespace
