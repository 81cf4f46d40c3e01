#pragma once

#include "http/context.h"

namespace web {

// GET "/info": {"ack":true}, so a front end can tell the server is up.
void Info(http::Context& ctx);

}  // namespace web
