#pragma once

namespace score {

// A picture at one scale of the metric, in linear-light RGB (0..1), read a run of columns of one row at a
// time: the metric streams over rows and never needs a whole full-size picture in floats.
class LinearRows {
 public:
  virtual ~LinearRows() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Columns [x, x + count) of row y into r, g and b.
  virtual void Read(int y, int x, int count, float* r, float* g, float* b) const = 0;
};

}  // namespace score
