#pragma once

#include "util/error.h"

// The WebSocket layer's fixed reasons for a connection's end; they stay inside the layer but for logs.
// Compare with Is().
namespace http::websocket {

// Receiving fails with this when the peer closed the connection, sent a close frame or broke the rules.
extern const util::Error errorEOF;
// Receiving fails with this when a frame announces more than kMaxPayloadLength bytes.
extern const util::Error errorFrameTooLarge;
extern const util::Error errorClosed;
extern const util::Error errorGoingAway;
extern const util::Error errorSendTimeout;

}  // namespace http::websocket
