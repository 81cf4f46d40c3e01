/*
 * Defines the reasons a connection can end with and tells ordinary ends from the rest.
 */
#include "http/websocket/errors.h"

namespace http::websocket {

const base::Error errorEOF = base::Error::New("EOF");
const base::Error errorFrameTooLarge = base::Error::New("websocket: frame payload size exceeds limit");
const base::Error errorClosed = base::Error::New("connection closed");
const base::Error errorGoingAway = base::Error::New("server going away");
const base::Error errorSendTimeout = base::Error::New("send timed out");

// An unmasked frame counts as ordinary too, since HandleFrames reports it as errorEOF; an
// oversized frame or a send timeout does not.
bool IsOrdinaryEnd(const base::Error& reason) {
  return reason.Is(errorEOF) || reason.Is(errorClosed) || reason.Is(errorGoingAway);
}

}  // namespace http::websocket
