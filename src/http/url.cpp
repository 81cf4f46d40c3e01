/*
 * Cuts request targets into path and query and converts paths to and from their percent-escaped
 * form. Splitting leaves escapes untouched, so the path still has to go through PathUnescape.
 */
#include "http/url.h"

#include "base/text.h"

namespace http {

namespace {

// "%" and "?" are not kept: PathEscape turns them into %25 and %3F, so a decoded path can't gain
// an escape or a query.
bool KeptInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '/':
    case '$':
    case '&':
    case '+':
    case ',':
    case ':':
    case ';':
    case '=':
    case '@': return true;
    default: return false;
  }
}

}  // namespace

Target SplitTarget(std::string_view target) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (target.substr(0, scheme.size()) == scheme) {
      target.remove_prefix(scheme.size());
      std::size_t slash = target.find_first_of("/?");
      if (slash == std::string_view::npos) return Target{"/", ""};
      target.remove_prefix(slash);
      break;
    }
  }
  Target t;
  std::size_t q = target.find('?');
  if (q == std::string_view::npos)
    q = target.size();
  else
    t.Query.assign(target.data() + q + 1, target.size() - q - 1);
  t.Path.assign(target.data(), q);
  if (t.Path.empty()) t.Path = "/";
  return t;
}

std::optional<std::string> PathUnescape(std::string_view path) { return base::PercentDecode(path); }

std::string PathEscape(std::string_view path) {
  std::string out;
  for (char ch : path) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (KeptInPath(c)) {
      out += ch;
    } else {
      out += '%';
      base::AppendHexByte(out, c, base::kUpperHexDigits);
    }
  }
  return out;
}

}  // namespace http
