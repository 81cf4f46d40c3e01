#pragma once

#include <span>
#include <string_view>

// The browser front end, built into the binary from the files under ui/ (cmake/embed_assets.cmake).
// Constant data: any thread may read it.
namespace web {

struct EmbeddedAsset {
  std::string_view Path;  // the answer path: "/" for the page, "/ui/..." for the rest
  std::string_view ContentType;
  std::string_view Etag;  // a strong entity tag from the content, quotes included
  std::string_view Bytes;
};

std::span<const EmbeddedAsset> EmbeddedAssets();

}  // namespace web
