#pragma once

#include <png.h>

#include <cstdio>

// libpng reports through callbacks. These keep its error text in the session (any type with a
// `char message[256]`) and jump back to the session's setjmp point; warnings are dropped, so nothing
// reaches standard error.
namespace img {

template <class Session>
[[noreturn]] void KeepPNGError(png_structp png, png_const_charp message) {
  auto* session = static_cast<Session*>(png_get_error_ptr(png));
  std::snprintf(session->Message, sizeof session->Message, "%s", message);
  png_longjmp(png, 1);
}

inline void DropPNGWarning(png_structp, png_const_charp) {}

}  // namespace img
