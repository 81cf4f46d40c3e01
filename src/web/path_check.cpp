/*
 * Stops at the first impossible path and answers with it quoted, so a caller must write no answer
 * of its own after true.
 */
#include "web/path_check.h"

#include "base/path.h"
#include "base/text.h"

namespace web {

bool RefusedImpossiblePath(http::Context& ctx, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string reason = base::ImpossiblePathReason(path);
    if (reason.empty()) continue;
    ctx.Data(400, "text/plain; charset=utf-8", "impossible path " + base::Quote(path) + ": " + reason);
    return true;
  }
  return false;
}

}  // namespace web
