#pragma once

#include <array>

namespace tools {

// Where the k-th coefficient of the zigzag order, in which scans code them, sits in a block stored row by
// row: the anti-diagonals of the 8x8 block, walked up and down in turn.
inline constexpr std::array<int, 64> kNaturalOrder = [] {
  std::array<int, 64> order{};
  int k = 0;
  for (int diagonal = 0; diagonal < 15; ++diagonal) {
    for (int i = 0; i <= diagonal; ++i) {
      const int row = diagonal % 2 == 0 ? diagonal - i : i;
      const int column = diagonal - row;
      if (row < 8 && column < 8) order[k++] = row * 8 + column;
    }
  }
  return order;
}();

}  // namespace tools
