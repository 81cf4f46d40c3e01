/*
 * Answers a request with a file, or with the reason it is not sent. ServeOpenedFile first turns
 * away bad paths and failed opens, then lets EvaluatePreconditions decide between 304, 412 and
 * going on, and finally has PlanRanges choose the whole file, one range or several. Headers are
 * set before the head is written, because later ones have no effect. Both planning functions work
 * on plain values and touch neither the context nor the file.
 */
#include "http/file_answer.h"

#include <charconv>
#include <random>

#include "http/http_date.h"
#include "http/mime.h"
#include "base/format.h"
#include "base/text.h"

namespace http {

namespace {

// None means the header is absent or unusable, which lets the caller fall back to another header;
// False is a real mismatch.
enum class Cond { None, True, False };

bool IsGetOrHead(std::string_view method) { return method == "GET" || method == "HEAD"; }

// If-Match / If-None-Match: only "*" can match, since the answer carries no entity tag.
Cond CheckTagList(std::string_view header) {
  header = base::TrimBlanks(header);
  if (header.empty()) return Cond::None;
  while (!header.empty()) {
    std::size_t comma = header.find(',');
    if (base::TrimBlanks(header.substr(0, comma)) == "*") return Cond::True;
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  return Cond::False;
}

// True when the file was not modified after the header's time; None when there is no usable time.
Cond NotModifiedSince(std::string_view header, std::time_t mtime) {
  if (header.empty() || mtime <= 0) return Cond::None;
  auto t = ParseHTTPDate(header);
  if (!t) return Cond::None;
  return mtime <= *t ? Cond::True : Cond::False;
}

// Decides whether the client's partial copy still belongs to this file. The time must be equal,
// not merely later, and a tag, an unreadable date or an unknown modification time gives False, so
// the whole file is sent.
Cond CheckIfRange(std::string_view method, std::string_view header, std::time_t mtime) {
  if (!IsGetOrHead(method) || header.empty()) return Cond::None;
  if (header.front() == '"' || header.substr(0, 2) == "W/") return Cond::False;
  if (mtime <= 0) return Cond::False;
  auto t = ParseHTTPDate(header);
  return t && *t == mtime ? Cond::True : Cond::False;
}

// The entire text must be digits that fit 64 bits: "12x" fails because parsing stops before the
// end, and an overflow is reported in ec.
bool ParseNumber(std::string_view s, uint64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// The last position is inclusive: start 0 and length 500 of 1200 bytes give "bytes 0-499/1200".
// The length must be at least 1, or the subtraction would wrap; PlanRanges keeps no empty range.
std::string ContentRange(const ByteRange& r, uint64_t size) {
  return base::Format("bytes %d-%d/%d", r.Start, r.Start + r.Length - 1, size);
}

// Long and random so that it practically cannot occur in the file's own bytes, yet within the 70
// characters MIME allows.
std::string RandomBoundary() {
  std::random_device device;
  std::string out;
  for (int i = 0; i < 60; ++i) out += base::kLowerHexDigits[device() & 0xF];
  return out;
}

void PlainError(Context& ctx, int status, std::string_view text) {
  ctx.SetHeader("X-Content-Type-Options", "nosniff");
  ctx.Data(status, "text/plain; charset=utf-8", std::string(text) + "\n");
}

// The file's media type: by extension, else sniffed from its first 512 bytes.
std::string ContentTypeOf(const platform::OpenFile& file, const std::string& path) {
  std::string type = TypeByExtension(path);
  if (!type.empty()) return type;
  return SniffContentType(file.ReadHead(512));
}

void SendMultipart(Context& ctx, const std::shared_ptr<const platform::OpenFile>& file, const RangePlan& plan,
                   const std::string& type, uint64_t size) {
  const std::string boundary = RandomBoundary();
  std::vector<std::string> partHeads;
  uint64_t total = 0;
  // The part heads are built ahead of any writing because the total length has to be known for the
  // answer's head. The line break before a later delimiter belongs to that delimiter, not to the
  // preceding part's data.
  for (std::size_t i = 0; i < plan.Ranges.size(); ++i) {
    partHeads.push_back(base::Format("%s--%s\r\nContent-Range: %s\r\nContent-Type: %s\r\n\r\n", i ? "\r\n" : "",
                                     boundary, ContentRange(plan.Ranges[i], size), type));
    total += partHeads.back().size() + plan.Ranges[i].Length;
  }
  const std::string closing = "\r\n--" + boundary + "--\r\n";
  total += closing.size();
  ctx.SetHeader("Content-Type", "multipart/byteranges; boundary=" + boundary);
  ctx.WriteHead(206, total);
  for (std::size_t i = 0; i < plan.Ranges.size(); ++i) {
    ctx.WriteBody(partHeads[i]);
    ctx.WriteFile(file, plan.Ranges[i].Start, plan.Ranges[i].Length);
  }
  ctx.WriteBody(closing);
}

}  // namespace

Preconditions EvaluatePreconditions(std::string_view method, const Headers& headers, std::time_t mtime) {
  Preconditions result;
  Cond match = CheckTagList(FindHeader(headers, "If-Match"));
  // The date counts only when If-Match gave no verdict. False then means the file changed after
  // the given time.
  if (match == Cond::None) match = NotModifiedSince(FindHeader(headers, "If-Unmodified-Since"), mtime);
  if (match == Cond::False) {
    result.Outcome = Precondition::Failed;
    return result;
  }
  Cond noneMatch = CheckTagList(FindHeader(headers, "If-None-Match"));
  if (noneMatch == Cond::True) {
    // A reader is told its copy is current; for other methods the match means the request must not
    // be carried out.
    result.Outcome = IsGetOrHead(method) ? Precondition::NotModified : Precondition::Failed;
    return result;
  }
  // If-Modified-Since is ignored as soon as If-None-Match was present, even if that did not match.
  if (noneMatch == Cond::None && IsGetOrHead(method) &&
      NotModifiedSince(FindHeader(headers, "If-Modified-Since"), mtime) == Cond::True) {
    result.Outcome = Precondition::NotModified;
    return result;
  }
  // None counts as consent: without an If-Range header the Range header applies.
  result.UseRange = CheckIfRange(method, FindHeader(headers, "If-Range"), mtime) != Cond::False;
  return result;
}

// For 1000 bytes, "bytes=0-99,-50" yields start 0 with length 100 and start 950 with length 50.
// Their sum of 150 does not exceed the size, so the plan is Partial.
RangePlan PlanRanges(std::string_view header, uint64_t size) {
  RangePlan plan;
  if (header.empty()) return plan;
  // One malformed range rejects the whole header, including the ranges already collected.
  auto invalid = [&plan](const char* why) {
    plan.Kind = RangePlan::Shape::Unsatisfiable;
    plan.Ranges.clear();
    plan.Problem = why;
    return plan;
  };
  constexpr std::string_view kPrefix = "bytes=";
  if (header.substr(0, kPrefix.size()) != kPrefix) return invalid("invalid range");
  header.remove_prefix(kPrefix.size());
  bool noOverlap = false;
  while (true) {
    std::size_t comma = header.find(',');
    std::string_view range = base::TrimBlanks(header.substr(0, comma));
    if (!range.empty()) {
      std::size_t dash = range.find('-');
      if (dash == std::string_view::npos) return invalid("invalid range");
      std::string_view first = base::TrimBlanks(range.substr(0, dash)), last = base::TrimBlanks(range.substr(dash + 1));
      ByteRange r;
      uint64_t a = 0, b = 0;
      if (first.empty()) {
        if (!ParseNumber(last, b)) return invalid("invalid range");
        if (b == 0) {
          noOverlap = true;  // an empty suffix selects nothing
        } else {
          // A suffix longer than the file means all of it; without the minimum the unsigned
          // subtraction would wrap. The length is 0 only for an empty file.
          r.Start = size - std::min(b, size);
          r.Length = size - r.Start;
          if (r.Length == 0)
            noOverlap = true;
          else
            plan.Ranges.push_back(r);
        }
      } else {
        if (!ParseNumber(first, a)) return invalid("invalid range");
        // A range starting past the end is skipped, not refused, since others in the list may
        // still be served.
        if (a >= size) {
          noOverlap = true;
        } else {
          r.Start = a;
          if (last.empty()) {
            r.Length = size - a;
          } else {
            if (!ParseNumber(last, b) || a > b) return invalid("invalid range");
            // Turns an inclusive end into a length after cutting it to the last byte: 900-5000 of
            // 1000 bytes gives 999 - 900 + 1 = 100.
            r.Length = std::min(b, size - 1) - a + 1;
          }
          plan.Ranges.push_back(r);
        }
      }
    }
    if (comma == std::string_view::npos) break;
    header.remove_prefix(comma + 1);
  }
  // A list with nothing but blanks and commas sets no flag and leaves the plan at Whole.
  if (plan.Ranges.empty()) {
    if (noOverlap) return invalid("invalid range: failed to overlap");
    return plan;
  }
  uint64_t total = 0;
  for (const auto& r : plan.Ranges) total += r.Length;
  // Only overlapping ranges can exceed the size: 0-599 and 400-999 of 1000 bytes add up to 1200.
  // Kind is still Whole here.
  if (total > size) {
    plan.Ranges.clear();
    return plan;
  }
  plan.Kind = RangePlan::Shape::Partial;
  return plan;
}

bool HasDotDotSegment(std::string_view path) {
  if (path.find("..") == std::string_view::npos) return false;
  std::size_t begin = 0;
  // Runs one step past the last character so that the final segment is compared too. A name such
  // as "a..b" passes, as only a segment equal to ".." counts.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      if (path.substr(begin, i - begin) == "..") return true;
      begin = i + 1;
    }
  }
  return false;
}

void ServeFile(Context& ctx, const std::string& path) { ServeOpenedFile(ctx, platform::OpenFile::Open(path), path); }

void ServeOpenedFile(Context& ctx, platform::OpenedFile opened, const std::string& path) {
  if (HasDotDotSegment(ctx.Path())) return PlainError(ctx, 400, "invalid URL path");
  // These are references into opened, and file is used only after the switch has ruled out a
  // failure.
  auto& [file, failure] = opened;
  switch (failure) {
    case platform::OpenFile::Failure::None: break;
    case platform::OpenFile::Failure::NotFound: return PlainError(ctx, 404, "404 page not found");
    case platform::OpenFile::Failure::Forbidden: return PlainError(ctx, 403, "403 Forbidden");
    case platform::OpenFile::Failure::Other: return PlainError(ctx, 500, "500 Internal Server Error");
  }
  const std::time_t mtime = file->Modified();
  const uint64_t size = file->Size();
  // Set ahead of the preconditions so that a 304 or 412 carries it as well.
  if (mtime > 0) ctx.SetHeader("Last-Modified", FormatHTTPDate(mtime));

  Preconditions pre = EvaluatePreconditions(ctx.Method(), ctx.RequestHeaders(), mtime);
  if (pre.Outcome == Precondition::NotModified) return ctx.WriteHead(304, 0);
  if (pre.Outcome == Precondition::Failed) return ctx.WriteHead(412, 0);

  // Determined only now, since sniffing reads the file and a 304 or 412 needs no type.
  const std::string type = ContentTypeOf(*file, path);
  ctx.SetHeader("Accept-Ranges", "bytes");
  RangePlan plan = PlanRanges(pre.UseRange ? ctx.GetHeader("Range") : std::string_view(), size);
  if (plan.Kind == RangePlan::Shape::Unsatisfiable) {
    ctx.SetHeader("Content-Range", base::Format("bytes */%d", size));
    return PlainError(ctx, 416, plan.Problem);
  }
  // Leaves before Content-Type is set below: here the file's type belongs in each part's head.
  if (plan.Kind == RangePlan::Shape::Partial && plan.Ranges.size() > 1)
    return SendMultipart(ctx, file, plan, type, size);
  ctx.SetHeader("Content-Type", type);
  ByteRange whole{0, size};
  if (plan.Kind == RangePlan::Shape::Partial) {
    whole = plan.Ranges.front();
    ctx.SetHeader("Content-Range", ContentRange(whole, size));
  }
  ctx.WriteHead(plan.Kind == RangePlan::Shape::Partial ? 206 : 200, whole.Length);
  if (whole.Length > 0) ctx.WriteFile(std::move(file), whole.Start, whole.Length);
}

void Context::File(const std::string& path) { ServeFile(*this, path); }

void Context::File(platform::OpenedFile opened, const std::string& path) {
  ServeOpenedFile(*this, std::move(opened), path);
}

}  // namespace http
