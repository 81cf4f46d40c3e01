#pragma once

#include <memory>

#include "http/context.h"
#include "http/engine.h"

namespace web {

// The engine with the application's route table. Called once, by startServer.
std::unique_ptr<http::Engine> Router();

// GET "/info": {"ack":true}, so a front end can tell the server is up.
void Info(http::Context& ctx);

}  // namespace web
