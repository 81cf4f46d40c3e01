#pragma once

#include <string>
#include <vector>

#include "http/context.h"

namespace web {

// Answers 400 with the reason when one of paths can name no file on this system (see
// base::ImpossiblePathReason), and returns true then; false when every one can.
bool RefusedImpossiblePath(http::Context& ctx, const std::vector<std::string>& paths);

}  // namespace web
