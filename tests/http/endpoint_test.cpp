#include "http/endpoint.h"

#include <gtest/gtest.h>

namespace http {
namespace {

TEST(IsLoopbackAddress, KnowsThisMachineInEitherFamily) {
  for (const char* address : {"127.0.0.1", "127.5.6.7", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(IsLoopbackAddress(boost::asio::ip::make_address(address))) << address;
  }
  for (const char* address : {"10.0.0.1", "0.0.0.0", "::ffff:10.0.0.1", "fe80::1", "::"}) {
    EXPECT_FALSE(IsLoopbackAddress(boost::asio::ip::make_address(address))) << address;
  }
}

}  // namespace
}  // namespace http
