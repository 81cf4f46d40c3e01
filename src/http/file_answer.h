#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "http/context.h"

// The rules of the file answer that decide what is sent, apart from the sending itself.
namespace http {

enum class Precondition { Proceed, NotModified, Failed };

struct Preconditions {
  Precondition Outcome = Precondition::Proceed;
  bool UseRange = true;  // false when If-Range says the range no longer applies
};

// Evaluates If-Match, If-Unmodified-Since, If-None-Match, If-Modified-Since and If-Range against a file
// modified at mtime (whole seconds). The file has no entity tag, so only "*" matches one.
Preconditions EvaluatePreconditions(std::string_view method, const Headers& headers, std::time_t mtime);

struct ByteRange {
  uint64_t Start = 0;
  uint64_t Length = 0;
};

struct RangePlan {
  enum class Shape { Whole, Partial, Unsatisfiable };
  Shape Kind = Shape::Whole;
  std::vector<ByteRange> Ranges;
  std::string Problem;  // why the range is unsatisfiable
};

// Reads a Range header for a file of size bytes. Ranges past the end are dropped; none left is
// unsatisfiable; ranges adding up to more than the file give the whole file.
RangePlan PlanRanges(std::string_view header, uint64_t size);

// True when the URL path has a ".." segment, "/" and "\" both separating.
bool HasDotDotSegment(std::string_view path);

// Serves the file at path on ctx (see Context::File).
void ServeFile(Context& ctx, const std::string& path);
// Serves a file that the handler opened itself; path names it for its content type.
void ServeOpenedFile(Context& ctx, platform::OpenedFile opened, const std::string& path);

}  // namespace http
