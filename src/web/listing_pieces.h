#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/content_coding.h"
#include "task/task_image.h"
#include "base/error.h"

namespace web {

// A listing body cut into pieces for its gzip form, each deflated apart, so that the gzip form of a renewed
// body deflates again only the pieces whose text changed. A piece begins at the first entry and at each
// image that begins one, about one in kImagesPerPiece: a property of the image alone, so that pieces keep
// their places when images come, go or change elsewhere in the list. One thread at a time.
class ListingPieces {
 public:
  static constexpr std::size_t kImagesPerPiece = 1024;

  // Whether the body was cut yet.
  bool IsCut() const { return !pieces_.empty(); }
  // Cuts body, whose entries (one for each of images, in order) begin at starts; nothing deflated yet.
  void CutBody(const std::vector<task::ImagePtr>& images, const std::vector<std::size_t>& starts,
               std::string_view body);
  // Takes the deflated pieces of last, cut from lastBody, whose text stands the same in body.
  void TakeUnchanged(const ListingPieces& last, std::string_view lastBody, std::string_view body);
  // Deflates the pieces of body not deflated yet and puts the gzip member together.
  [[nodiscard]] std::pair<std::string, base::Error> Gzip(std::string_view body);
  void Clear() { pieces_.clear(); }

 private:
  // A piece: its first image (null for an empty list), its bytes of the body, and their deflated form
  // once made.
  struct Piece {
    const task::TaskImage* First = nullptr;
    std::size_t From = 0;
    std::size_t To = 0;
    http::DeflatedPiecePtr Deflated;
  };
  std::vector<Piece> pieces_;
};

}  // namespace web
