/*
 * Checks how file requests are answered, from single decisions up to complete answers. The first
 * three tests feed tables of inputs straight to the range planner, the precondition evaluator and
 * the path check, so no file is needed to exercise them. The fixture tests then run Context::File
 * on real files in a temporary directory and compare the recorded status, headers and body. Each
 * request gets a context of its own, so one answer influences the next just where a test passes a
 * value on itself.
 */
#include "http/file_answer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "http/recorded_answer.h"
#include "http/http_date.h"
#include "support/test_support.h"

namespace {

using Shape = http::RangePlan::Shape;

// The size is 100 throughout, so the last valid offset is 99. An end past it is clipped: 90-200
// becomes start 90, length 10. A suffix longer than the file covers all of it, so -500 becomes 0,
// 100. A range starting at 100 is dropped when another can be served, and makes the plan
// Unsatisfiable when none can; malformed headers end the same way. Two full ranges ask for 200
// bytes of a 100-byte file and yield Whole.
TEST(PlanRanges, ReadsTheRangeHeader) {
  struct Case {
    std::string Header;
    Shape Kind;
    std::vector<std::pair<uint64_t, uint64_t>> Ranges;  // start, length
  } cases[] = {
      {"", Shape::Whole, {}},
      {"bytes=0-4", Shape::Partial, {{0, 5}}},
      {"bytes=5-", Shape::Partial, {{5, 95}}},
      {"bytes=-10", Shape::Partial, {{90, 10}}},
      {"bytes=-500", Shape::Partial, {{0, 100}}},
      {"bytes=90-200", Shape::Partial, {{90, 10}}},
      {"bytes=0-0, 10-19", Shape::Partial, {{0, 1}, {10, 10}}},
      {"bytes=0-9,100-200", Shape::Partial, {{0, 10}}},
      {"bytes=0-99,0-99", Shape::Whole, {}},
      {"bytes=100-", Shape::Unsatisfiable, {}},
      {"bytes=-0", Shape::Unsatisfiable, {}},
      {"bytes=5-1", Shape::Unsatisfiable, {}},
      {"bytes=x-1", Shape::Unsatisfiable, {}},
      {"items=0-1", Shape::Unsatisfiable, {}},
      {"bytes=1", Shape::Unsatisfiable, {}},
  };
  for (const auto& c : cases) {
    auto plan = http::PlanRanges(c.Header, 100);
    EXPECT_EQ(plan.Kind, c.Kind) << c.Header;
    std::vector<std::pair<uint64_t, uint64_t>> got;
    // Vectors of pairs compare element by element, so the ranges must also come in the order of
    // the header.
    for (auto r : plan.Ranges) got.emplace_back(r.Start, r.Length);
    EXPECT_EQ(got, c.Ranges) << c.Header;
  }
}

TEST(EvaluatePreconditions, HonoursTheConditionalHeaders) {
  // This is 9 September 2001, 01:46:40 GMT, which the last two rows spell out in the older RFC 850
  // and asctime forms. Changing the number means changing those strings too.
  const std::time_t mtime = 1000000000;
  const std::string at = http::FormatHTTPDate(mtime), before = http::FormatHTTPDate(mtime - 1),
                    after = http::FormatHTTPDate(mtime + 1);
  using P = http::Precondition;
  // The two-header rows fix precedence: a matching If-Match overrules If-Unmodified-Since, and a
  // present If-None-Match, even one that does not match, switches If-Modified-Since off. The
  // evaluator is given no entity tag, so a quoted tag never matches here. A failed If-Range still
  // proceeds but clears UseRange, which means the whole file instead of the range.
  struct Case {
    std::string Method;
    http::Headers Headers;
    P Outcome;
    bool UseRange;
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
    auto got = http::EvaluatePreconditions(c.Method, c.Headers, mtime);
    // Headers[0] exists only when the row has headers, hence the test for empty.
    std::string what = c.Method + (c.Headers.empty() ? "" : " " + c.Headers[0].first + ": " + c.Headers[0].second);
    EXPECT_EQ(got.Outcome, c.Outcome) << what;
    EXPECT_EQ(got.UseRange, c.UseRange) << what;
  }
}

// Only a segment of exactly two dots counts; names that merely begin or end with dots pass.
TEST(HasDotDotSegment, SplitsOnBothSeparators) {
  EXPECT_TRUE(http::HasDotDotSegment("/image/../x"));
  EXPECT_TRUE(http::HasDotDotSegment("/a\\..\\b"));
  EXPECT_TRUE(http::HasDotDotSegment(".."));
  EXPECT_FALSE(http::HasDotDotSegment("/a/..b/c.."));
}

class ServeFileTest : public testing::Test {
 protected:
  // The path is just the URL of the request. The file served is the second argument of Serve, so
  // most tests can use any path.
  http::Request Get(std::string path, http::Headers headers = {}) {
    http::Request r;
    r.Method = "GET";
    r.Path = std::move(path);
    r.Headers = std::move(headers);
    return r;
  }
  // Callers read the result after ctx is gone, so RecordedAnswer must not refer back into it.
  RecordedAnswer Serve(const http::Request& request, const std::string& file) {
    http::Context ctx(request);
    ctx.File(file);
    return RecordedAnswer(ctx);
  }
  testing_support::TempDir dir_;
};

TEST_F(ServeFileTest, ServesWholeFilesAndRanges) {
  std::string content;
  // The letter follows from the offset, so expected parts can be worked out: offsets 2 to 4 are
  // "cde", and 98 and 99 are 20 and 21 modulo 26, "uv".
  for (int i = 0; i < 100; ++i) content += static_cast<char>('a' + i % 26);
  // The content is no PNG image, so the type expected below can come only from the extension,
  // matched regardless of case.
  testing_support::WriteFile(dir_ / "pic.PNG", content);
  auto whole = Serve(Get("/image/1/original"), dir_ / "pic.PNG");
  EXPECT_EQ(whole.Status, 200);
  EXPECT_EQ(whole.Body, content);
  EXPECT_EQ(whole.ContentLength, 100u);
  EXPECT_EQ(whole.Header("Content-Type"), "image/png");
  EXPECT_EQ(whole.Header("Accept-Ranges"), "bytes");
  EXPECT_FALSE(whole.Header("Last-Modified").empty());

  auto one = Serve(Get("/x", {{"Range", "bytes=2-4"}}), dir_ / "pic.PNG");
  EXPECT_EQ(one.Status, 206);
  EXPECT_EQ(one.Body, "cde");
  EXPECT_EQ(one.Header("Content-Range"), "bytes 2-4/100");

  auto many = Serve(Get("/x", {{"Range", "bytes=0-1,-2"}}), dir_ / "pic.PNG");
  EXPECT_EQ(many.Status, 206);
  std::string type = many.Header("Content-Type");
  // Searching from position 0 makes this a prefix test. It is an ASSERT because the boundary is
  // cut out of this header next.
  ASSERT_EQ(type.rfind("multipart/byteranges; boundary=", 0), 0u);
  std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(many.Body, "--" + boundary + "\r\nContent-Range: bytes 0-1/100\r\nContent-Type: image/png\r\n\r\nab\r\n--" +
                           boundary + "\r\nContent-Range: bytes 98-99/100\r\nContent-Type: image/png\r\n\r\nuv\r\n--" +
                           boundary + "--\r\n");
  // The length covers the part headers and boundaries too, not just the four file bytes.
  EXPECT_EQ(many.ContentLength, many.Body.size());

  auto bad = Serve(Get("/x", {{"Range", "bytes=100-"}}), dir_ / "pic.PNG");
  EXPECT_EQ(bad.Status, 416);
  EXPECT_EQ(bad.Header("Content-Range"), "bytes */100");

  auto cached = Serve(Get("/x", {{"If-Modified-Since", whole.Header("Last-Modified")}}), dir_ / "pic.PNG");
  EXPECT_EQ(cached.Status, 304);
  EXPECT_EQ(cached.Body, "");
}

TEST_F(ServeFileTest, SniffsTheTypeWhenTheNameSaysNothing) {
  testing_support::WriteFile(dir_ / "backup", std::string("\xFF\xD8\xFF\xE0 rest", 9));
  EXPECT_EQ(Serve(Get("/x"), dir_ / "backup").Header("Content-Type"), "image/jpeg");
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  testing_support::WriteFile(dir_ / "webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
  EXPECT_EQ(Serve(Get("/x"), dir_ / "webp").Header("Content-Type"), "image/webp");
  testing_support::WriteFile(dir_ / "text", "hello");
  EXPECT_EQ(Serve(Get("/x"), dir_ / "text").Header("Content-Type"), "text/plain; charset=utf-8");
}

TEST_F(ServeFileTest, AnswersErrorsInPlainText) {
  // Mode 0 makes the file unreadable to its owner. The row with ".." still expects 400 for it, so
  // the URL is judged before the file's permissions.
  testing_support::WriteFile(dir_ / "secret.png", "x", 0);
  struct Case {
    std::string Url, File;
    int Status;
    std::string Body;
  } cases[] = {
      {"/image/1/original", dir_ / "gone.png", 404, "404 page not found\n"},
      {"/image/1/original", dir_.Path(), 404, "404 page not found\n"},
      {"/image/../original", dir_ / "secret.png", 400, "invalid URL path\n"},
  };
  for (const auto& c : cases) {
    auto t = Serve(Get(c.Url), c.File);
    EXPECT_EQ(t.Status, c.Status) << c.File;
    EXPECT_EQ(t.Body, c.Body);
    EXPECT_EQ(t.Header("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(t.Header("X-Content-Type-Options"), "nosniff");
  }
  // Root may open a file whatever its mode, so the 403 can be seen only as another user.
  if (geteuid() != 0) {
    EXPECT_EQ(Serve(Get("/x"), dir_ / "secret.png").Status, 403);
  }
}

}  // namespace
