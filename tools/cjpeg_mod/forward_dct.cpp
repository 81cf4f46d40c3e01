#include "cjpeg_mod/forward_dct.h"

#include <array>
#include <cstdint>

namespace tools {

namespace {

constexpr int kConstBits = 13;
constexpr int kPass1Bits = 2;

// Rotation constants of the factorisation, each round(x * 2^13) for x a sum of the cosines cos(k pi / 16)
// scaled by sqrt(2).
constexpr std::int32_t k0298631336 = 2446;
constexpr std::int32_t k0390180644 = 3196;
constexpr std::int32_t k0541196100 = 4433;
constexpr std::int32_t k0765366865 = 6270;
constexpr std::int32_t k0899976223 = 7373;
constexpr std::int32_t k1175875602 = 9633;
constexpr std::int32_t k1501321110 = 12299;
constexpr std::int32_t k1847759065 = 15137;
constexpr std::int32_t k1961570560 = 16069;
constexpr std::int32_t k2053119869 = 16819;
constexpr std::int32_t k2562915447 = 20995;
constexpr std::int32_t k3072711026 = 25172;

constexpr std::int32_t Descale(std::int32_t x, int bits) { return (x + (1 << (bits - 1))) >> bits; }

// One 8-point transform of the values at in[0], in[step], ... into out[0], out[step], ...; the even outputs
// 0 and 4 are shifted by evenShift (left when positive, rounded right when negative), the others rounded
// down by oddBits.
template <int EvenShift, int OddBits>
void Transform8(const std::int32_t* in, int step, std::int32_t* out) {
  const std::int32_t tmp0 = in[0] + in[7 * step];
  const std::int32_t tmp7 = in[0] - in[7 * step];
  const std::int32_t tmp1 = in[step] + in[6 * step];
  const std::int32_t tmp6 = in[step] - in[6 * step];
  const std::int32_t tmp2 = in[2 * step] + in[5 * step];
  const std::int32_t tmp5 = in[2 * step] - in[5 * step];
  const std::int32_t tmp3 = in[3 * step] + in[4 * step];
  const std::int32_t tmp4 = in[3 * step] - in[4 * step];

  const std::int32_t tmp10 = tmp0 + tmp3;
  const std::int32_t tmp13 = tmp0 - tmp3;
  const std::int32_t tmp11 = tmp1 + tmp2;
  const std::int32_t tmp12 = tmp1 - tmp2;
  if constexpr (EvenShift >= 0) {
    out[0] = (tmp10 + tmp11) * (1 << EvenShift);
    out[4 * step] = (tmp10 - tmp11) * (1 << EvenShift);
  } else {
    out[0] = Descale(tmp10 + tmp11, -EvenShift);
    out[4 * step] = Descale(tmp10 - tmp11, -EvenShift);
  }
  const std::int32_t even = (tmp12 + tmp13) * k0541196100;
  out[2 * step] = Descale(even + tmp13 * k0765366865, OddBits);
  out[6 * step] = Descale(even - tmp12 * k1847759065, OddBits);

  const std::int32_t z1 = (tmp4 + tmp7) * -k0899976223;
  const std::int32_t z2 = (tmp5 + tmp6) * -k2562915447;
  const std::int32_t z5 = (tmp4 + tmp6 + tmp5 + tmp7) * k1175875602;
  const std::int32_t z3 = (tmp4 + tmp6) * -k1961570560 + z5;
  const std::int32_t z4 = (tmp5 + tmp7) * -k0390180644 + z5;
  out[7 * step] = Descale(tmp4 * k0298631336 + z1 + z3, OddBits);
  out[5 * step] = Descale(tmp5 * k2053119869 + z2 + z4, OddBits);
  out[3 * step] = Descale(tmp6 * k3072711026 + z2 + z3, OddBits);
  out[step] = Descale(tmp7 * k1501321110 + z1 + z4, OddBits);
}

}  // namespace

void ForwardDCT(const std::uint8_t* samples, std::size_t stride, std::int16_t* out) {
  std::array<std::int32_t, 64> centred;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) centred[y * 8 + x] = samples[y * stride + x] - 128;
  }
  // Rows keep two more bits than the result; columns take them off again.
  std::array<std::int32_t, 64> rows;
  for (int y = 0; y < 8; ++y) Transform8<kPass1Bits, kConstBits - kPass1Bits>(&centred[y * 8], 1, &rows[y * 8]);
  std::array<std::int32_t, 64> columns;
  for (int x = 0; x < 8; ++x) Transform8<-kPass1Bits, kConstBits + kPass1Bits>(&rows[x], 8, &columns[x]);
  for (int i = 0; i < 64; ++i) out[i] = static_cast<std::int16_t>(columns[i]);
}

}  // namespace tools
