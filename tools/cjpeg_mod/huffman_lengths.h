#pragma once

#include <array>
#include <cstdint>

namespace tools {

// How often each of the 256 symbols of one Huffman table occurs.
using SymbolCounts = std::array<std::uint32_t, 256>;
// The code length of each symbol in bits, 0 for a symbol that never occurs.
using CodeLengths = std::array<std::uint8_t, 256>;

// The optimal code lengths, at most 16 bits, with the code of all ones kept free, that libjpeg's
// optimised Huffman tables give these counts: the JPEG standard's procedure for them (its Annex K).
CodeLengths OptimalCodeLengths(const SymbolCounts& counts);

// The bits of the symbols coded with these lengths, their extra bits not counted.
std::uint64_t CodedBits(const SymbolCounts& counts, const CodeLengths& lengths);

// The bytes of the DHT segment that carries one table with these lengths.
int TableSegmentBytes(const CodeLengths& lengths);

}  // namespace tools
