/*
 * Defines the shared error values that connections end with, built once during static
 * initialization; errorEOF covers several causes, a missing mask among them.
 */
#include "http/websocket/errors.h"

namespace http::websocket {

const util::Error errorEOF = util::Error::New("EOF");
const util::Error errorFrameTooLarge = util::Error::New("websocket: frame payload size exceeds limit");
const util::Error errorClosed = util::Error::New("connection closed");
const util::Error errorGoingAway = util::Error::New("server going away");
const util::Error errorSendTimeout = util::Error::New("send timed out");

}  // namespace http::websocket
