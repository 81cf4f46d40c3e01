#pragma once

#include "score/linear_rows.h"
#include "score/linear_table.h"
#include "score/picture.h"

namespace score {

// A picture's own pixels as linear rows, decoded as they are read: the metric's full scale. A picture with
// alpha is composited on the background grey. The picture must outlive it.
class PictureRows final : public LinearRows {
 public:
  PictureRows(const Picture& picture, float background) : picture_(picture), table_(picture, background) {}

  int Width() const override { return picture_.Width; }
  int Height() const override { return picture_.Height; }
  void Read(int y, int x, int count, float* r, float* g, float* b) const override;

 private:
  const Picture& picture_;
  LinearTable table_;
};

}  // namespace score
