#include "http/file_answer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "http/recorded_answer.h"
#include "http/http_date.h"
#include "support/test_support.h"

namespace {

using Kind = http::RangePlan::Kind;

TEST(PlanRanges, ReadsTheRangeHeader) {
  struct Case {
    std::string header;
    Kind kind;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;  // start, length
  } cases[] = {
      {"", Kind::Whole, {}},
      {"bytes=0-4", Kind::Partial, {{0, 5}}},
      {"bytes=5-", Kind::Partial, {{5, 95}}},
      {"bytes=-10", Kind::Partial, {{90, 10}}},
      {"bytes=-500", Kind::Partial, {{0, 100}}},
      {"bytes=90-200", Kind::Partial, {{90, 10}}},
      {"bytes=0-0, 10-19", Kind::Partial, {{0, 1}, {10, 10}}},
      {"bytes=0-9,100-200", Kind::Partial, {{0, 10}}},
      {"bytes=0-99,0-99", Kind::Whole, {}},
      {"bytes=100-", Kind::Unsatisfiable, {}},
      {"bytes=-0", Kind::Unsatisfiable, {}},
      {"bytes=5-1", Kind::Unsatisfiable, {}},
      {"bytes=x-1", Kind::Unsatisfiable, {}},
      {"items=0-1", Kind::Unsatisfiable, {}},
      {"bytes=1", Kind::Unsatisfiable, {}},
  };
  for (const auto& c : cases) {
    auto plan = http::PlanRanges(c.header, 100);
    EXPECT_EQ(plan.kind, c.kind) << c.header;
    std::vector<std::pair<uint64_t, uint64_t>> got;
    for (auto r : plan.ranges) got.emplace_back(r.start, r.length);
    EXPECT_EQ(got, c.ranges) << c.header;
  }
}

TEST(EvaluatePreconditions, HonoursTheConditionalHeaders) {
  const std::time_t mtime = 1000000000;
  const std::string at = http::FormatHttpDate(mtime), before = http::FormatHttpDate(mtime - 1),
                    after = http::FormatHttpDate(mtime + 1);
  using P = http::Precondition;
  struct Case {
    std::string method;
    http::Headers headers;
    P outcome;
    bool use_range;
  } cases[] = {
      {"GET", {}, P::Proceed, true},
      {"GET", {{"If-Modified-Since", at}}, P::NotModified, true},
      {"GET", {{"If-Modified-Since", after}}, P::NotModified, true},
      {"GET", {{"If-Modified-Since", before}}, P::Proceed, true},
      {"GET", {{"If-Modified-Since", "garbage"}}, P::Proceed, true},
      {"POST", {{"If-Modified-Since", at}}, P::Proceed, true},
      {"GET", {{"If-Unmodified-Since", before}}, P::Failed, true},
      {"GET", {{"If-Unmodified-Since", at}}, P::Proceed, true},
      {"GET", {{"If-Match", "\"abc\""}}, P::Failed, true},
      {"GET", {{"If-Match", "*"}, {"If-Unmodified-Since", before}}, P::Proceed, true},
      {"GET", {{"If-None-Match", "*"}}, P::NotModified, true},
      {"POST", {{"If-None-Match", "*"}}, P::Failed, true},
      {"GET", {{"If-None-Match", "\"abc\""}, {"If-Modified-Since", at}}, P::Proceed, true},
      {"GET", {{"If-Range", at}}, P::Proceed, true},
      {"GET", {{"If-Range", before}}, P::Proceed, false},
      {"GET", {{"If-Range", "\"etag\""}}, P::Proceed, false},
      {"GET", {{"If-Modified-Since", "Sunday, 09-Sep-01 01:46:40 GMT"}}, P::NotModified, true},
      {"GET", {{"If-Modified-Since", "Sun Sep  9 01:46:40 2001"}}, P::NotModified, true},
  };
  for (const auto& c : cases) {
    auto got = http::EvaluatePreconditions(c.method, c.headers, mtime);
    std::string what = c.method + (c.headers.empty() ? "" : " " + c.headers[0].first + ": " + c.headers[0].second);
    EXPECT_EQ(got.outcome, c.outcome) << what;
    EXPECT_EQ(got.use_range, c.use_range) << what;
  }
}

TEST(HasDotDotSegment, SplitsOnBothSeparators) {
  EXPECT_TRUE(http::HasDotDotSegment("/image/../x"));
  EXPECT_TRUE(http::HasDotDotSegment("/a\\..\\b"));
  EXPECT_TRUE(http::HasDotDotSegment(".."));
  EXPECT_FALSE(http::HasDotDotSegment("/a/..b/c.."));
}

class ServeFileTest : public testing::Test {
 protected:
  http::Request Get(std::string path, http::Headers headers = {}) {
    http::Request r;
    r.method = "GET";
    r.path = std::move(path);
    r.headers = std::move(headers);
    return r;
  }
  RecordedAnswer Serve(const http::Request& request, const std::string& file) {
    http::Context ctx(request);
    ctx.File(file);
    return RecordedAnswer(ctx);
  }
  testing_support::TempDir dir;
};

TEST_F(ServeFileTest, ServesWholeFilesAndRanges) {
  std::string content;
  for (int i = 0; i < 100; ++i) content += static_cast<char>('a' + i % 26);
  testing_support::WriteFile(dir / "pic.PNG", content);
  auto whole = Serve(Get("/image/1/original"), dir / "pic.PNG");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.body, content);
  EXPECT_EQ(whole.content_length, 100u);
  EXPECT_EQ(whole.Header("Content-Type"), "image/png");
  EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");
  EXPECT_FALSE(whole.Header("Last-Modified").empty());

  auto one = Serve(Get("/x", {{"Range", "bytes=2-4"}}), dir / "pic.PNG");
  EXPECT_EQ(one.status, 206);
  EXPECT_EQ(one.body, "cde");
  EXPECT_EQ(one.Header("Content-Range"), "bytes 2-4/100");

  auto many = Serve(Get("/x", {{"Range", "bytes=0-1,-2"}}), dir / "pic.PNG");
  EXPECT_EQ(many.status, 206);
  std::string type = many.Header("Content-Type");
  ASSERT_EQ(type.rfind("multipart/byteranges; boundary=", 0), 0u);
  std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(many.body, "--" + boundary + "\r\nContent-Range: bytes 0-1/100\r\nContent-Type: image/png\r\n\r\nab\r\n--" +
                           boundary + "\r\nContent-Range: bytes 98-99/100\r\nContent-Type: image/png\r\n\r\nuv\r\n--" +
                           boundary + "--\r\n");
  EXPECT_EQ(many.content_length, many.body.size());

  auto bad = Serve(Get("/x", {{"Range", "bytes=100-"}}), dir / "pic.PNG");
  EXPECT_EQ(bad.status, 416);
  EXPECT_EQ(bad.Header("Content-Range"), "bytes */100");

  auto cached = Serve(Get("/x", {{"If-Modified-Since", whole.Header("Last-Modified")}}), dir / "pic.PNG");
  EXPECT_EQ(cached.status, 304);
  EXPECT_EQ(cached.body, "");
}

TEST_F(ServeFileTest, SniffsTheTypeWhenTheNameSaysNothing) {
  testing_support::WriteFile(dir / "backup", std::string("\xFF\xD8\xFF\xE0 rest", 9));
  EXPECT_EQ(Serve(Get("/x"), dir / "backup").Header("Content-Type"), "image/jpeg");
  testing_support::WriteFile(dir / "webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
  EXPECT_EQ(Serve(Get("/x"), dir / "webp").Header("Content-Type"), "image/webp");
  testing_support::WriteFile(dir / "text", "hello");
  EXPECT_EQ(Serve(Get("/x"), dir / "text").Header("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(ServeFileTest, AnswersErrorsInPlainText) {
  testing_support::WriteFile(dir / "secret.png", "x", 0);
  struct Case {
    std::string url, file;
    int status;
    std::string body;
  } cases[] = {
      {"/image/1/original", dir / "gone.png", 404, "404 page not found\n"},
      {"/image/1/original", dir.path(), 404, "404 page not found\n"},
      {"/image/../original", dir / "secret.png", 400, "invalid URL path\n"},
  };
  for (const auto& c : cases) {
    auto t = Serve(Get(c.url), c.file);
    EXPECT_EQ(t.status, c.status) << c.file;
    EXPECT_EQ(t.body, c.body);
    EXPECT_EQ(t.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(t.Header("X-Content-Type-Options"), "nosniff");
  }
  if (geteuid() != 0) {
    EXPECT_EQ(Serve(Get("/x"), dir / "secret.png").status, 403);
  }
}

}  // namespace
