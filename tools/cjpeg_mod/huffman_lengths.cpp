#include "cjpeg_mod/huffman_lengths.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace tools {

namespace {

constexpr int kSymbols = 257;  // the 256 symbols and the reserved code point
constexpr int kMaxLength = 16;
constexpr int kLongest = 32;  // longer than any code before the lengths are limited

// Code sizes of an unlimited Huffman code over the counts, built by joining the two rarest trees until one
// is left; each tree is a chain of its symbols. On equal counts the later symbol is taken first.
std::array<int, kSymbols> UnlimitedSizes(std::array<std::uint64_t, kSymbols> freq) {
  std::array<int, kSymbols> size{};
  std::array<int, kSymbols> next;
  next.fill(-1);
  while (true) {
    int c1 = -1;
    int c2 = -1;
    std::uint64_t v1 = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t v2 = v1;
    for (int i = 0; i < kSymbols; ++i) {
      if (freq[i] == 0) continue;
      if (freq[i] <= v1) {
        v2 = v1;
        c2 = c1;
        v1 = freq[i];
        c1 = i;
      } else if (freq[i] <= v2) {
        v2 = freq[i];
        c2 = i;
      }
    }
    if (c2 < 0) return size;
    freq[c1] += freq[c2];
    freq[c2] = 0;
    for (int i = c1;; i = next[i]) {
      ++size[i];
      if (next[i] < 0) {
        next[i] = c2;
        break;
      }
    }
    for (int i = c2; i >= 0; i = next[i]) ++size[i];
  }
}

}  // namespace

CodeLengths OptimalCodeLengths(const SymbolCounts& counts) {
  std::array<std::uint64_t, kSymbols> freq{};
  std::copy(counts.begin(), counts.end(), freq.begin());
  freq[kSymbols - 1] = 1;
  const std::array<int, kSymbols> size = UnlimitedSizes(freq);

  // Codes per length, then the longest ones folded into 16 bits: two codes of the longest length
  // give way to one a bit shorter and a pair under a shorter leaf.
  std::array<int, kLongest + 1> perLength{};
  for (int s : size) {
    if (s > 0) ++perLength[std::min(s, kLongest)];
  }
  for (int i = kLongest; i > kMaxLength; --i) {
    while (perLength[i] > 0) {
      int j = i - 2;
      while (perLength[j] == 0) --j;
      perLength[i] -= 2;
      perLength[i - 1] += 1;
      perLength[j + 1] += 2;
      perLength[j] -= 1;
    }
  }
  // The reserved code point goes, from the longest length in use.
  int longest = kMaxLength;
  while (perLength[longest] == 0) --longest;
  --perLength[longest];

  // Symbols take the lengths in order of their unlimited size, then of their value.
  std::array<int, kSymbols - 1> order;
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size[a] < size[b]; });
  CodeLengths lengths{};
  int length = 1;
  for (int symbol : order) {
    if (size[symbol] == 0) continue;
    while (length <= kMaxLength && perLength[length] == 0) ++length;
    if (length > kMaxLength) break;
    lengths[symbol] = static_cast<std::uint8_t>(length);
    --perLength[length];
  }
  return lengths;
}

std::uint64_t CodedBits(const SymbolCounts& counts, const CodeLengths& lengths) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 256; ++i) bits += static_cast<std::uint64_t>(counts[i]) * lengths[i];
  return bits;
}

int TableSegmentBytes(const CodeLengths& lengths) {
  // Marker, length, class and slot, 16 counts, then one byte per symbol.
  return 2 + 2 + 1 + 16 + static_cast<int>(std::count_if(lengths.begin(), lengths.end(), [](auto l) { return l > 0; }));
}

}  // namespace tools
