#pragma once

#include "base/error.h"

// The WebSocket layer's fixed reasons for a connection's end; they stay inside the layer but for logs.
// Compare with Is().
namespace http::websocket {

// Receiving fails with this when the peer closed the connection, sent a close frame or broke the rules.
extern const base::Error errorEOF;
// Receiving fails with this when a frame announces more than kMaxPayloadLength bytes.
extern const base::Error errorFrameTooLarge;
extern const base::Error errorClosed;
extern const base::Error errorGoingAway;
extern const base::Error errorSendTimeout;

// True for the ends nobody need hear of: the peer closed or went away, or this side did.
bool IsOrdinaryEnd(const base::Error& reason);

}  // namespace http::websocket
