/*
 * Answers with a constant JSON body and reads nothing from the request.
 */
#include "web/info.h"

namespace web {

void Info(http::Context& ctx) { ctx.JSONText(200, R"({"ack":true})"); }

}  // namespace web
