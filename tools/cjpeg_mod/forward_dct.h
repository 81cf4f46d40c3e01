#pragma once

#include <cstddef>
#include <cstdint>

namespace tools {

// The 8x8 forward DCT that libjpeg's encoder runs by default (its accurate integer method, the
// Loeffler-Ligtenberg-Moschytz factorisation in 13-bit fixed point), to the bit: `out` gets the 64
// coefficients in natural (row by row) order, eight times the orthonormal DCT of the samples less 128.
// libjpeg keeps its own behind its quantizer, which the trellis replaces, so this stands in for it.
void ForwardDCT(const std::uint8_t* samples, std::size_t stride, std::int16_t* out);

}  // namespace tools
