/*
 * Caches the gzip work of a listing body by ranges of its text. CutBody comes first, TakeUnchanged
 * may then borrow deflated ranges from an earlier listing, and Gzip deflates what is left and
 * joins it all in body order. The offsets hold only for the body that was cut, so the same text
 * must be passed to each step.
 */
#include "web/listing_pieces.h"

#include <cstring>
#include <unordered_map>

namespace web {

namespace {

// Whether the image begins a piece: its number, mixed so that every bit counts, picks about one image in
// ListingPieces::kImagesPerPiece.
bool BeginsPiece(const task::TaskImage& image) {
  uint64_t mixed = image.Number();
  mixed ^= mixed >> 33;
  mixed *= 0xff51afd7ed558ccdULL;
  mixed ^= mixed >> 33;
  mixed *= 0xc4ceb9fe1a85ec53ULL;
  mixed ^= mixed >> 33;
  return mixed % ListingPieces::kImagesPerPiece == 0;
}

}  // namespace

void ListingPieces::CutBody(const std::vector<task::ImagePtr>& images, const std::vector<std::size_t>& starts,
                            std::string_view body) {
  pieces_.clear();
  // Starts at 0, not at starts[0], so that the text before the first entry is covered too. With
  // starts {1, 50, 90}, a body of 120 bytes and a cut at the third image, the pieces are [0, 90)
  // and [90, 120).
  pieces_.push_back({images.empty() ? nullptr : images.front().get(), 0, body.size(), nullptr});
  for (std::size_t i = 1; i < images.size(); ++i) {
    if (!BeginsPiece(*images[i])) continue;
    pieces_.back().To = starts[i];
    pieces_.push_back({images[i].get(), starts[i], body.size(), nullptr});
  }
}

void ListingPieces::TakeUnchanged(const ListingPieces& last, std::string_view lastBody, std::string_view body) {
  std::unordered_map<const task::TaskImage*, const Piece*> byFirst;
  for (const Piece& piece : last.pieces_) {
    if (piece.Deflated) byFirst.emplace(piece.First, &piece);
  }
  for (Piece& piece : pieces_) {
    const auto found = byFirst.find(piece.First);
    if (found == byFirst.end()) continue;
    const Piece& before = *found->second;
    const std::size_t size = piece.To - piece.From;
    // The same first image only suggests a match; equal length and bytes prove it.
    if (before.To - before.From == size &&
        std::memcmp(lastBody.data() + before.From, body.data() + piece.From, size) == 0) {
      piece.Deflated = before.Deflated;
    }
  }
}

std::pair<std::string, base::Error> ListingPieces::Gzip(std::string_view body) {
  std::vector<http::DeflatedPiecePtr> deflated;
  deflated.reserve(pieces_.size());
  for (Piece& piece : pieces_) {
    if (!piece.Deflated) {
      auto [made, err] = http::DeflatePiece(body.substr(piece.From, piece.To - piece.From));
      // Pieces deflated before the failure keep their result, so another call resumes from there.
      if (err) return {std::string(), err};
      piece.Deflated = std::move(made);
    }
    deflated.push_back(piece.Deflated);
  }
  return {http::GzipOf(deflated), base::Error()};
}

}  // namespace web
